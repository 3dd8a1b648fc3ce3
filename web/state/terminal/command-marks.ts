// The shell's command marks (OSC 133) and working-directory reports (OSC 7), read from the
// payloads the emulator's parser hands over. Anything malformed reads as nothing: output can
// hold such sequences, and a bad one must never change what a tab believes.

export type CommandMark =
  | { kind: "promptStart" }
  | { kind: "inputStart" }
  | { kind: "outputStart" }
  | { kind: "commandEnd"; status: number };

/** Longer payloads are not marks our shell integration writes. */
const MAX_MARK_PAYLOAD = 256;
const MAX_PATH_PAYLOAD = 4096;
const STATUS = /^-?\d{1,10}$/;

export function parseCommandMark(payload: string): CommandMark | null {
  if (payload.length === 0 || payload.length > MAX_MARK_PAYLOAD) return null;
  const fields = payload.split(";");
  switch (fields[0]) {
    case "A":
      return { kind: "promptStart" };
    case "B":
      return { kind: "inputStart" };
    case "C":
      return { kind: "outputStart" };
    case "D": {
      // Our integration always writes the status; an end without a readable one is not ours.
      const field = fields[1];
      if (field === undefined || !STATUS.test(field)) return null;
      const status = Number(field);
      return Number.isSafeInteger(status) ? { kind: "commandEnd", status } : null;
    }
    default:
      return null;
  }
}

/**
 * The path of an OSC 7 report (`file://host/path`), percent-decoded; null when the payload is
 * not such a report, its path does not decode, or the result holds control characters.
 */
export function pathFromOsc7Payload(payload: string): string | null {
  if (payload.length > MAX_PATH_PAYLOAD || !payload.startsWith("file://")) return null;
  const slash = payload.indexOf("/", "file://".length);
  if (slash < 0) return null;
  let path: string;
  try {
    path = decodeURIComponent(payload.slice(slash));
  } catch {
    return null;
  }
  // A folder name with a line break or an escape would act as keys wherever it is typed.
  if (/[\u0000-\u001f\u007f-\u009f]/.test(path)) return null;
  return path;
}
