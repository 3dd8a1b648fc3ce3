// The front end's lint: the recommended rules of ESLint and typescript-eslint, and a promise
// nobody awaits or handles is an error (a failed write would vanish without a word).
import js from "@eslint/js";
import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    languageOptions: {
      parserOptions: {
        projectService: { allowDefaultProject: ["eslint.config.js", "bench/*.mjs"] },
        tsconfigRootDir: import.meta.dirname,
      },
    },
    rules: {
      "@typescript-eslint/no-floating-promises": "error",
      // A parameter or binding named with a leading underscore is there for its place only.
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      // Terminal output is matched for its escape and control characters on purpose.
      "no-control-regex": "off",
    },
  },
  {
    files: ["bench/*.mjs"],
    languageOptions: { globals: { console: "readonly", process: "readonly" } },
  },
);
