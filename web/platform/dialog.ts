import { invoke } from "./bridge";

export interface OpenFileOptions {
  title: string;
  multiple: boolean;
}

/** Shows the native file-open dialog; resolves with the chosen absolute paths, empty when cancelled. */
export async function openFileDialog(options: OpenFileOptions): Promise<string[]> {
  const answer = await invoke("shell.dialog.open", { title: options.title, multiple: options.multiple, directory: false });
  if (answer === null || answer === undefined) return [];
  return Array.isArray(answer) ? (answer as string[]) : [answer as string];
}
