// Stand-in of the module the build generates.
export const DEFAULT_PROXY_BASE_URL = "http://127.0.0.1:47630";
export const RELEASE_BUILD = false;
export const APP_VERSION = "0.1.0";
