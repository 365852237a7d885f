// The rules of hooks and TypeScript's own checks with type information (so a
// promise nobody handles is found), beside tsc and the page's source rules in
// scripts/lint-rules.mjs.
import reactHooks from 'eslint-plugin-react-hooks';
import { defineConfig } from 'eslint/config';
import tseslint from 'typescript-eslint';

export default defineConfig([
  { ignores: ['dist/'] },
  {
    files: ['src/**/*.{ts,tsx}', 'vite.config.ts'],
    extends: [tseslint.configs.recommendedTypeChecked, reactHooks.configs.flat.recommended],
    languageOptions: { parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname } },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // React ignores what an event handler returns. The page's async handlers
      // run their calls through useAction, which shows a failure and never
      // rejects, so a handler's promise has its own error path. Promises handed
      // anywhere else (timers, callbacks, effects) are still checked.
      '@typescript-eslint/no-misused-promises': ['error', { checksVoidReturn: { attributes: false } }],
    },
  },
  {
    // Tests stand in for the program with async stubs that need no await, read
    // the JSON a fake fetch was sent, and throw odd values on purpose to see
    // them handled; the type-aware rules about `any` and thrown values would
    // only restate that. Unhandled promises are still found here.
    files: ['src/**/*.test.{ts,tsx}', 'src/shared/testing.tsx', 'src/shared/testQueries.ts'],
    rules: {
      '@typescript-eslint/require-await': 'off',
      '@typescript-eslint/no-unsafe-assignment': 'off',
      '@typescript-eslint/no-unsafe-member-access': 'off',
      '@typescript-eslint/no-unsafe-argument': 'off',
      '@typescript-eslint/no-base-to-string': 'off',
      '@typescript-eslint/only-throw-error': 'off',
      '@typescript-eslint/prefer-promise-reject-errors': 'off',
      '@typescript-eslint/unbound-method': 'off',
    },
  },
  {
    files: ['scripts/**/*.mjs', 'eslint.config.mjs'],
    extends: [tseslint.configs.recommended, reactHooks.configs.flat.recommended],
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
]);
