import type { CSSProperties } from "react";
import type { Tab } from "../../state/tabs/tab-records";
import { useThemeColor } from "../shared/theme-color";
import { candidateFolder, candidatePreview } from "./candidate-summary";

export interface AttachPickerRowProps {
  candidate: Tab;
  selected: boolean;
  focused: boolean;
  onToggle: () => void;
  onFocus: () => void;
  id: string;
}

/** One other terminal the picker offers, with a check circle showing whether it is chosen. */
export function AttachPickerRow({ candidate, selected, focused, onToggle, onFocus, id }: AttachPickerRowProps) {
  const themeColor = useThemeColor();
  const color = themeColor(candidate.color);
  const preview = candidatePreview(candidate);
  let className = "attach-picker-row";
  if (selected) className += " selected";
  if (focused) className += " focused";
  return (
    <div
      id={id}
      role="option"
      aria-selected={selected}
      aria-label={preview !== "" ? `${candidate.emoji} ${candidate.name}, ${candidateFolder(candidate.cwd)}, ${preview}` : `${candidate.emoji} ${candidate.name}, ${candidateFolder(candidate.cwd)}`}
      className={className}
      style={{ "--row-color": color } as CSSProperties}
      onClick={onToggle}
      onMouseEnter={onFocus}
    >
      <span className={selected ? "attach-picker-check checked" : "attach-picker-check"} aria-hidden="true">{selected ? "✓" : null}</span>
      <span className="attach-picker-emoji">{candidate.emoji}</span>
      <div className="attach-picker-info">
        <div className="attach-picker-name">
          <span className="attach-picker-dot" style={{ background: color }} />
          {candidate.name}
        </div>
        {preview !== "" && <div className="attach-picker-preview">{preview}</div>}
      </div>
      <span className="attach-picker-meta">{candidateFolder(candidate.cwd)}</span>
    </div>
  );
}
