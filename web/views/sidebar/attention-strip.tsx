import { useAttentionCount } from "./attention-count";

export function attentionText(count: number): string {
  return `${count} ${count === 1 ? "tab needs" : "tabs need"} attention`;
}

/** How many tabs behind the active one wait for the user; absent while none does. */
export function AttentionStrip() {
  const count = useAttentionCount();
  if (count <= 0) return null;
  return (
    <div className="sb-attention">
      <span className="sb-attention-count">{attentionText(count)}</span>
    </div>
  );
}
