import { defineConfig } from 'vitest/config';

// The page is embedded into the program and served from its own scheme: no
// inline scripts (the content-security policy allows only our own files), one
// script and one style sheet, fonts as separate files.
export default defineConfig({
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 2000,
    rolldownOptions: {
      onwarn(warning, warn) {
        // The icon set marks its modules for server rendering; a bundled page has no use for that mark.
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx', 'scripts/**/*.test.mjs'],
  },
});
