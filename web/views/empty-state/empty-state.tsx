import { gumImageFor } from "./gum-pack";
import { headlineFor } from "./headlines";

export interface EmptyStateProps {
  /** The tab's name, printed on the pack. */
  readonly name: string;
  /** The pane's 1-based place in the window's terminal grid. */
  readonly position: number;
}

/** What a terminal view shows before its tab has run anything. */
export function EmptyState({ name, position }: EmptyStateProps) {
  const headline = headlineFor(position);
  return (
    <div className="empty-state">
      <div className="empty-gum-float">
        <div className="empty-gum-wrapper">
          <img className="empty-gum" src={gumImageFor(position)} alt="Gum pack" draggable={false} />
          <span className="empty-gum-label">{name}</span>
        </div>
      </div>
      <div className="empty-text">
        <div className="empty-headline">
          {headline.first}
          <br />
          <span className="accent">{headline.second}</span>
        </div>
        <div className="empty-subtitle">Run any command. Or press a button.</div>
      </div>
    </div>
  );
}
