// How many tabs the workspace holds: each terminal window shows at most six panes, and the
// two windows together at most twelve.
export const MAX_TABS_PER_WINDOW = 6;
export const MAX_TABS_TOTAL = 12;
/** What a request for a tab past the total cap is answered with, wherever it was made. */
export const TAB_LIMIT_MESSAGE = `Maximum ${MAX_TABS_TOTAL} terminals`;
