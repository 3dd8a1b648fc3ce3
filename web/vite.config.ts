import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { createLogger } from "vite";
import { defineConfig, type Plugin } from "vitest/config";

// The two typefaces come from their npm packages and are served under /fonts/ with the names
// the style sheet's @font-face rules use; their Open Font License texts travel with them, as
// the licence asks of every redistribution.
const FONT_FILES: readonly { served: string; source: string }[] = [
  { served: "Fredoka-Light.ttf", source: "@expo-google-fonts/fredoka/300Light/Fredoka_300Light.ttf" },
  { served: "Fredoka-Regular.ttf", source: "@expo-google-fonts/fredoka/400Regular/Fredoka_400Regular.ttf" },
  { served: "Fredoka-Medium.ttf", source: "@expo-google-fonts/fredoka/500Medium/Fredoka_500Medium.ttf" },
  { served: "Fredoka-SemiBold.ttf", source: "@expo-google-fonts/fredoka/600SemiBold/Fredoka_600SemiBold.ttf" },
  { served: "Fredoka-Bold.ttf", source: "@expo-google-fonts/fredoka/700Bold/Fredoka_700Bold.ttf" },
  { served: "GeistMono-Regular.woff2", source: "geist/dist/fonts/geist-mono/GeistMono-Regular.woff2" },
  { served: "GeistMono-Regular.ttf", source: "geist/dist/fonts/geist-mono/GeistMono-Regular.ttf" },
  { served: "GeistMono-Medium.woff2", source: "geist/dist/fonts/geist-mono/GeistMono-Medium.woff2" },
  { served: "GeistMono-Medium.ttf", source: "geist/dist/fonts/geist-mono/GeistMono-Medium.ttf" },
  { served: "Fredoka-OFL.txt", source: "@expo-google-fonts/fredoka/LICENSE_FONT" },
  { served: "GeistMono-OFL.txt", source: "geist/LICENSE.txt" },
];

const FONT_TYPES: Record<string, string> = { ttf: "font/ttf", woff2: "font/woff2", txt: "text/plain; charset=utf-8" };

function fontAssets(root: string): Plugin {
  const sourcePath = (source: string) => join(root, "node_modules", source);
  return {
    name: "pimlet-font-assets",
    buildStart() {
      for (const font of FONT_FILES) {
        if (!existsSync(sourcePath(font.source))) {
          this.error(`font file missing: node_modules/${font.source} (run npm install)`);
        }
      }
    },
    configureServer(server) {
      server.middlewares.use("/fonts", (request, response, next) => {
        const name = (request.url ?? "").split("?")[0]?.replace(/^\//, "");
        const font = FONT_FILES.find((entry) => entry.served === name);
        if (!font) {
          next();
          return;
        }
        response.setHeader("Content-Type", FONT_TYPES[font.served.split(".").pop() ?? ""] ?? "application/octet-stream");
        response.end(readFileSync(sourcePath(font.source)));
      });
    },
    generateBundle() {
      for (const font of FONT_FILES) {
        this.emitFile({ type: "asset", fileName: `fonts/${font.served}`, source: readFileSync(sourcePath(font.source)) });
      }
    },
  };
}

// The style sheet's /fonts/ addresses are served by fontAssets, not found on disk by Vite, so
// its "didn't resolve at build time" notice about them is expected and dropped.
function loggerWithoutFontNotices() {
  const logger = createLogger();
  const warnOnce = logger.warnOnce.bind(logger);
  const served = (message: string) =>
    /didn't resolve at build time/.test(message) && FONT_FILES.some((font) => message.includes(`/fonts/${font.served} `));
  logger.warnOnce = (message, options) => {
    if (!served(message)) warnOnce(message, options);
  };
  return logger;
}

// The built page is served from the app's own scheme (pimlet://app/), so every
// asset address must be relative to index.html.
export default defineConfig({
  root: import.meta.dirname,
  base: "./",
  plugins: [fontAssets(import.meta.dirname)],
  customLogger: loggerWithoutFontNotices(),
  build: {
    outDir: "dist",
    emptyOutDir: true,
  },
  test: {
    include: ["checks/**/*.test.ts", "style/**/*.test.ts", "platform/**/*.test.ts", "state/**/*.test.ts", "views/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
