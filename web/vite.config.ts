import { defineConfig } from 'vitest/config';

// The page is embedded into the program and served from its own scheme: no
// inline scripts (the content-security policy allows only our own files), one
// script and one style sheet, fonts as separate files.
export default defineConfig({
  base: '/',
  // The online service's built-in address is a value of the build; a release
  // build (LUMVARO_RELEASE=1) also refuses a plain-http service on localhost.
  define: {
    __LUMVARO_SERVICE_URL__: JSON.stringify(process.env.LUMVARO_SERVICE_URL || 'https://cloud.lumvaro.in'),
    __LUMVARO_LOCAL_SERVICE__: JSON.stringify(process.env.LUMVARO_RELEASE !== '1'),
  },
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
    // A loaded build machine runs a screen's test many times slower than a
    // quiet one; a test that passes ends the moment its checks hold, so a
    // long limit costs nothing, and a check's own wait stays what it says.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
