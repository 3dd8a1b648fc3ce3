import type { FloodWatch } from "../../state/terminal/flood-watch";

/**
 * Marks the document root while a tab's output floods the page. The style sheet holds the
 * decorative motion meanwhile: without a GPU each moving frame is repainted in full, time the
 * page needs for the flood and for the user's clicks.
 */
export function holdMotionDuringFloods(flood: FloodWatch, doc: Document = document): () => void {
  const mark = (flooding: boolean) => {
    doc.documentElement.dataset.flooding = String(flooding);
  };
  mark(flood.active);
  const stop = flood.subscribe(mark);
  return () => {
    stop();
    delete doc.documentElement.dataset.flooding;
  };
}
