import { useEffect, useState } from "react";

interface StartableStore {
  /** Starts the store once; every call settles with that first start. */
  init(): Promise<void>;
}

/**
 * Starts the store when the view first shows and tells whether its first load has finished,
 * successfully or not. An action that changes the store waits for `store.init()` itself.
 */
export function useStoreStart(store: StartableStore): boolean {
  const [loadedStore, setLoadedStore] = useState<StartableStore | null>(null);

  useEffect(() => {
    let showing = true;
    void store
      .init()
      .catch((error: unknown) => console.warn("Store start failed", error))
      .then(() => {
        if (showing) setLoadedStore(store);
      });
    return () => {
      showing = false;
    };
  }, [store]);

  return loadedStore === store;
}
