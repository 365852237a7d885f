// The rules of hooks and TypeScript's own checks, beside tsc and the page's
// source rules in scripts/lint-rules.mjs.
import reactHooks from 'eslint-plugin-react-hooks';
import { defineConfig } from 'eslint/config';
import tseslint from 'typescript-eslint';

export default defineConfig([
  { ignores: ['dist/'] },
  {
    files: ['src/**/*.{ts,tsx}', 'scripts/**/*.mjs', 'vite.config.ts', 'eslint.config.mjs'],
    extends: [tseslint.configs.recommended, reactHooks.configs.flat.recommended],
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
]);
