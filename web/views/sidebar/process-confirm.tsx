export type ProcessConfirmation = "politeStop" | "forcedStop";

interface ProcessConfirmProps {
  kind: ProcessConfirmation;
  command: string;
  onCancel: () => void;
  onConfirm: () => void;
}

export function ProcessConfirm({ kind, command, onCancel, onConfirm }: ProcessConfirmProps) {
  const forced = kind === "forcedStop";
  return (
    <div className="sb-process-confirm">
      <div className="sb-process-confirm-text">
        {forced ? "Process didn't respond. Force kill " : "Stop "}
        <strong>{command}</strong>?
      </div>
      <div className="sb-process-confirm-actions">
        <button type="button" className="sb-sheet-btn" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className={forced ? "sb-sheet-btn destructive" : "sb-sheet-btn primary"} onClick={onConfirm}>
          {forced ? "Force Kill" : "Stop"}
        </button>
      </div>
    </div>
  );
}
