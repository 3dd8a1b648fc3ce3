// A function expression, for scripts run in the app's page, that calls the bridge the way the
// page's own code does: through the relay's "pimlet-call" and "pimlet-reply" events. It resolves
// to the raw reply ({ok} or {err}) and rejects when the relay fails the post or is not there.
// String ids keep its replies apart from the page's own numbered calls.
export const pageCall = `((cmd, args) => new Promise((resolve, reject) => {
  const id = "e2e-" + Math.random().toString(36).slice(2);
  const onReply = (event) => {
    const answer = JSON.parse(event.detail);
    if (answer.id !== id) return;
    window.removeEventListener("pimlet-reply", onReply);
    if (typeof answer.failed === "string") reject(new Error(answer.failed));
    else resolve(answer.reply);
  };
  window.addEventListener("pimlet-reply", onReply);
  const detail = JSON.stringify({ id, cmd, args });
  if (window.dispatchEvent(new CustomEvent("pimlet-call", { detail, cancelable: true }))) {
    window.removeEventListener("pimlet-reply", onReply);
    reject(new Error("no relay took the call"));
  }
}))`;
