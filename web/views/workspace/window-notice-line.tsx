import { useWindowNotice } from "../bindings/use-tabs";

/** Says for a moment why the window refused what was asked of it; announced to screen readers. */
export function WindowNoticeLine() {
  const text = useWindowNotice();
  return (
    <span className="window-notice" role="status">
      {text}
    </span>
  );
}
