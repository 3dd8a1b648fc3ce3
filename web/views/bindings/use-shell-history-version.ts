import { useEffect, useState } from "react";
import { listenEvent } from "../../platform/events";

/** Counts the writes of the shells' history files, for the searches of them to depend on. */
export function useShellHistoryVersion(): number {
  const [version, setVersion] = useState(0);
  useEffect(() => listenEvent("shell-history-changed", () => setVersion((seen) => seen + 1)), []);
  return version;
}
