// Client of the native key-value store facility: one store per file name, shared by every window,
// read from disk when first used and written only by an explicit save.
import { invoke } from "./bridge";

export interface StoreFileClient {
  readonly file: string;
  /** The stored value, or undefined when the key does not exist. */
  get(key: string): Promise<unknown>;
  /** Changes the shared in-memory store only; the file changes at the next `save`. */
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<void>;
  keys(): Promise<string[]>;
  /** Writes the whole store to its file; rejects with the write failure's text. */
  save(): Promise<void>;
}

export function storeFile(file: string): StoreFileClient {
  return {
    file,
    async get(key) {
      const reply = (await invoke("shell.store.get", { file, key })) as { exists: boolean; value?: unknown };
      return reply.exists ? reply.value : undefined;
    },
    async set(key, value) {
      await invoke("shell.store.set", { file, key, value });
    },
    async delete(key) {
      await invoke("shell.store.delete", { file, key });
    },
    async keys() {
      return (await invoke("shell.store.keys", { file })) as string[];
    },
    async save() {
      await invoke("shell.store.save", { file });
    },
  };
}
