import { useState } from "react";
import { forgetAllTranscripts } from "../../state/transcripts/keep-transcripts-preference";
import { useKeepTranscripts } from "../bindings/use-keep-transcripts";

/** Whether tabs come back with their transcripts after a quit, and forgetting every kept one. */
export function TranscriptSetting() {
  const { keep, setKeep } = useKeepTranscripts();
  const [forgot, setForgot] = useState<"idle" | "done" | "failed">("idle");
  const forget = () => {
    forgetAllTranscripts().then(
      () => setForgot("done"),
      (error: unknown) => {
        console.warn("Forgetting the kept transcripts failed", error);
        setForgot("failed");
      },
    );
  };
  return (
    <section className="settings-group">
      <div className="settings-group-label">Transcripts</div>
      <label className="settings-toggle">
        <input type="checkbox" className="settings-keep-transcripts" checked={keep} onChange={(event) => setKeep(event.target.checked)} />
        Keep transcripts after quitting
      </label>
      <div className="settings-hint">
        {keep
          ? "Each tab comes back with what it showed. Kept on this computer only, up to 5,000 lines a tab."
          : "Nothing more is kept. What was kept before stays until you forget it."}
      </div>
      <div className="settings-forget-row">
        <button type="button" className="child-btn settings-forget-transcripts" onClick={forget}>
          Forget all transcripts
        </button>
        <span className="settings-hint" role="status">
          {forgot === "done" ? "Forgotten" : forgot === "failed" ? "Could not forget them" : ""}
        </span>
      </div>
    </section>
  );
}
