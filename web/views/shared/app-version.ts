/** The version the sidebar and the settings window show beside the wordmark. */
export const APP_VERSION_LABEL = "v0.4.0";
