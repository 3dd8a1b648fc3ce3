import { useCallback, useEffect, useRef, useState } from "react";

interface StartableStore {
  init(): Promise<void>;
}

export interface StoreStart {
  /** True once the store's first load has finished, successfully or not. */
  loaded: boolean;
  /** Settles with that first load; an action that changes the store waits for it. */
  whenLoaded: () => Promise<void>;
}

/**
 * Starts the store when the view first shows. A second `init` answers at once even while the
 * first load is still running, so the view keeps the promise of its own first call (in a ref,
 * which survives the development mode's repeated effects) and waits on that one.
 */
export function useStoreStart(store: StartableStore): StoreStart {
  const started = useRef<{ store: StartableStore; load: Promise<void> } | null>(null);
  const [loadedStore, setLoadedStore] = useState<StartableStore | null>(null);

  useEffect(() => {
    if (started.current?.store !== store) {
      started.current = { store, load: store.init().catch((error: unknown) => console.warn("Store start failed", error)) };
    }
    let showing = true;
    void started.current.load.then(() => {
      if (showing) setLoadedStore(store);
    });
    return () => {
      showing = false;
    };
  }, [store]);

  const whenLoaded = useCallback(() => started.current?.load ?? Promise.resolve(), []);
  return { loaded: loadedStore === store, whenLoaded };
}
