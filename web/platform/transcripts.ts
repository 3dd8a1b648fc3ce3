// Client of the native side's kept transcripts, one file per tab at pimlet://app/transcripts/<id>.
// A transcript crosses as the body of a request of the app's own scheme rather than as a bridge
// call, so its megabytes are neither escaped into the bridge's JSON nor parsed on either side's
// main thread; the native side reads and writes it on its disk writer's thread.

export interface TranscriptFiles {
  /** The kept text, or null when nothing is kept (or what was there did not pass and was moved aside). */
  load(tabId: string): Promise<string | null>;
  /** Rejects with the native side's reason when the text could not be kept. */
  save(tabId: string, text: string): Promise<void>;
  remove(tabId: string): Promise<void>;
  removeAll(): Promise<void>;
}

const FOLDER = "/transcripts/";

async function request(path: string, init: RequestInit): Promise<Response> {
  const response = await fetch(FOLDER + path, { ...init, cache: "no-store" });
  if (response.status >= 400) throw new Error((await response.text()) || `transcript request failed: ${response.status}`);
  return response;
}

/** The files of the app's own origin; pages served from elsewhere (a development server) keep nothing. */
export function appTranscriptFiles(): TranscriptFiles | null {
  if (typeof location === "undefined" || location.protocol !== "pimlet:") return null;
  return {
    async load(tabId) {
      const response = await request(encodeURIComponent(tabId), { method: "GET" });
      return response.status === 200 ? await response.text() : null;
    },
    async save(tabId, text) {
      await request(encodeURIComponent(tabId), { method: "PUT", body: text, headers: { "Content-Type": "application/json" } });
    },
    async remove(tabId) {
      await request(encodeURIComponent(tabId), { method: "DELETE" });
    },
    async removeAll() {
      await request("", { method: "DELETE" });
    },
  };
}
