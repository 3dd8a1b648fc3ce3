// Data types carried by drags between views; anything outside the page ignores them.

/** A session card being dragged: the tab id, to attach that tab's output. */
export const TAB_DRAG_TYPE = "application/x-pimlet-tab";

/** A queued prompt being dragged within its queue: the prompt id, to reorder. */
export const QUEUE_DRAG_TYPE = "application/x-pimlet-queue";
