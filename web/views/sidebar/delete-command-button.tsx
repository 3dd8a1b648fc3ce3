import { useState, type MouseEvent } from "react";

/** Deletes in two clicks; leaving the armed button with the mouse disarms it. */
export function DeleteCommandButton({ onDelete }: { onDelete: () => void }) {
  const [armed, setArmed] = useState(false);
  const onClick = (event: MouseEvent<HTMLButtonElement>) => {
    event.stopPropagation();
    if (armed) onDelete();
    else setArmed(true);
  };
  return (
    <button
      type="button"
      className={armed ? "sb-command-delete confirming" : "sb-command-delete"}
      title={armed ? "Click again to confirm" : "Delete"}
      aria-label={armed ? "Confirm delete" : "Delete"}
      onClick={onClick}
      onMouseLeave={() => setArmed(false)}
    >
      {armed ? "🗑" : "×"}
    </button>
  );
}
