// The bridge round trip as a page sees it, measured inside the page.
//
// performance.now() ticks in whole milliseconds, so each call starts on a tick and its end is
// placed inside its tick by how long the page then spins until the next tick, against the spins
// of the whole tick after it (measured there and then, so a busy machine or the JIT changing the
// loop's speed does not skew it). The mean of a plain back-to-back run is given beside them as a
// check.
import { pageCall } from "../support/page-call.js";

export const roundTripScript = `
  const done = arguments[arguments.length - 1];
  const [count, message] = arguments;
  const call = ${pageCall};
  const now = () => performance.now();
  const spinToNextTick = () => { const t0 = now(); let n = 0; while (now() === t0) n++; return n; };
  (async () => {
    for (let i = 0; i < 200; i++) await call(message.cmd, message.args);
    for (let i = 0; i < 50; i++) spinToNextTick();
    const times = [];
    for (let i = 0; i < count; i++) {
      const start = now();
      const reply = await call(message.cmd, message.args);
      const tick = now();
      const rest = spinToNextTick();
      const whole = spinToNextTick();
      if (!reply || !("ok" in reply)) throw new Error("unexpected reply " + JSON.stringify(reply));
      times.push(tick - start + 1 - Math.min(1, rest / Math.max(whole, 1)));
    }
    const t0 = now();
    for (let i = 0; i < count; i++) await call(message.cmd, message.args);
    return { times, backToBackMs: now() - t0 };
  })().then(done, (e) => done({ error: String(e) }));`;

/** Round trips of a command both programs answer at once (an id never issued). */
export async function roundTrip(app, count) {
  const message = { cmd: "close_terminal", args: { id: "bench-never-issued" } };
  const result = await app.driver.executeAsyncScript(roundTripScript, count, message);
  if (result.error) throw new Error(result.error);
  return result;
}

export const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * q))];
export const median = (values) => quantile(values, 0.5);
