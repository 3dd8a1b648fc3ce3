import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";

export interface InlineNameEditorProps {
  value: string;
  /** Called with the trimmed new name, only when it is not blank and differs from the value. */
  onChange: (name: string) => void;
  size: "sm" | "md" | "lg";
  className?: string;
}

function stopClick(event: MouseEvent) {
  event.stopPropagation();
}

/** A name that turns into a text field when clicked. */
export function InlineNameEditor({ value, onChange, size, className }: InlineNameEditorProps) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(value);
  const inputRef = useRef<HTMLInputElement>(null);
  const nameRef = useRef<HTMLSpanElement>(null);
  // An edit ended from the keyboard gives the focus back to the name, not to the page.
  const refocusName = useRef(false);
  // Enter and Escape end the edit before the field loses focus; the blur that follows must not
  // commit a second time (or, after Escape, at all).
  const endedRef = useRef(false);
  const extra = className ? ` ${className}` : "";

  useEffect(() => {
    if (!editing) {
      if (refocusName.current) nameRef.current?.focus();
      refocusName.current = false;
      return;
    }
    inputRef.current?.focus();
    inputRef.current?.select();
  }, [editing]);

  const begin = (event: MouseEvent | KeyboardEvent) => {
    event.stopPropagation();
    endedRef.current = false;
    setDraft(value);
    setEditing(true);
  };

  const end = (commit: boolean) => {
    if (endedRef.current) return;
    endedRef.current = true;
    setEditing(false);
    if (!commit) return;
    const name = draft.trim();
    if (name !== "" && name !== value) onChange(name);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      refocusName.current = true;
      end(true);
    } else if (event.key === "Escape") {
      event.preventDefault();
      refocusName.current = true;
      end(false);
    }
    // The keys typed into the name are not the card's or the strip's.
    event.stopPropagation();
  };

  if (!editing) {
    return (
      <span
        ref={nameRef}
        className={`tc-name tc-name-${size}${extra}`}
        title="Click to rename"
        role="button"
        tabIndex={0}
        aria-label={`Rename ${value}`}
        onClick={begin}
        onKeyDown={(event) => {
          if (event.key !== "Enter" && event.key !== " " && event.key !== "F2") return;
          event.preventDefault();
          begin(event);
        }}
      >
        {value}
      </span>
    );
  }
  return (
    <input
      ref={inputRef}
      type="text"
      className={`tc-name-input tc-name-${size}${extra}`}
      spellCheck={false}
      value={draft}
      onChange={(event) => setDraft(event.target.value)}
      onKeyDown={onKeyDown}
      onBlur={() => end(true)}
      onClick={stopClick}
      onMouseDown={stopClick}
      aria-label="Name"
    />
  );
}
