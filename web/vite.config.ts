import { defineConfig } from "vitest/config";

// The built page is served from the app's own scheme (pimlet://app/), so every
// asset address must be relative to index.html.
export default defineConfig({
  root: import.meta.dirname,
  base: "./",
  build: {
    outDir: "dist",
    emptyOutDir: true,
  },
  test: {
    include: ["checks/**/*.test.ts", "platform/**/*.test.ts", "state/**/*.test.ts", "views/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
