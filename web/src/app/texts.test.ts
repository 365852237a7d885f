import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { marathi } from '../shared/i18n/dictionary';
import { pluralNamesOf } from '../shared/i18n/translate';

// Every English text the page shows must have its Marathi wording. Reading
// every source file takes seconds on a quiet machine and many times that on
// a loaded one: each read has a limit far beyond either.
describe('texts the page uses', () => {
  const literalCalls = (source: string) =>
    [...source.matchAll(/\b(?:t|tt|tr)\(\s*(['"])((?:\\.|(?!\1).)*)\1/g)].map((m) => m[2].replace(/\\(.)/g, '$1'));

  it('every literal text passed to the translation has a Marathi entry', async () => {
    const files = import.meta.glob('/src/**/*.tsx', { query: '?raw', import: 'default' });
    const more = import.meta.glob('/src/**/*.ts', { query: '?raw', import: 'default' });
    const keys = new Set<string>();
    for (const load of Object.values({ ...files, ...more })) for (const key of literalCalls((await load()))) keys.add(key);
    expect(keys.size).toBeGreaterThan(20);
    expect([...keys].filter((key) => !marathi[key])).toEqual([]);
  }, 120_000);

  it('every label of the page tables has a Marathi entry', async () => {
    const { pages } = await import('./shell/pages');
    const { shortcutGroups } = await import('./shell/shortcuts');
    const perms = await import('../shared/permissions');
    const schema = await import('../features/settings/schema');
    const general = await import('../features/settings/general');
    const network = await import('../features/settings/network');
    const { DATE_PRESETS } = await import('../shared/dateRange');
    const labels = [
      ...pages.map((p) => p.label),
      ...shortcutGroups.flatMap((g) => [g.title, ...g.rows.map(([, d]) => d)]),
      ...perms.permissionKeys.flatMap((k) => [k.label, k.group, ...(k.hint ? [k.hint] : [])]),
      ...Object.values(perms.levelLabels),
      ...Object.values(perms.roleLabels),
      ...Object.values(perms.approvalLabels),
      ...perms.settingsPresets.flatMap((p) => [p.label, p.hint]),
      ...schema.settingsSchema.flatMap((s) => [s.label, ...Object.values(s.values ?? {})]),
      ...general.featureSwitches.flatMap((f) => [f.title, f.on, f.off, f.turnedOn, f.turnedOff]),
      ...[[true, true], [true, false], [false, true]].flatMap(([c, k]) => Object.values(network.devicesLabel(c, k))),
      ...DATE_PRESETS.map((p) => p.label),
      ...[null, { running: true }, { error: 'x' }, { error: 'x', portInUse: 8787 }].flatMap((info) => [
        network.offNote(info).text,
        network.unavailableReason(info, null, 'x').text,
      ]),
    ];
    expect(labels.filter((label) => !marathi[label])).toEqual([]);
  }, 120_000);

  // "1 bills" is wrong in both languages: a count's noun goes through the plural choice.
  it('every text that counts something chooses its words by the count', async () => {
    const sources = import.meta.glob(['/src/**/*.ts', '/src/**/*.tsx', '!/src/**/*.test.*', '!/src/shared/i18n/mr/**'], {
      query: '?raw',
      import: 'default',
    });
    const counted =
      /\{(\w+)\} (?:[a-z-]+ )?(?:bills|items|tables|seats|orders|rows|sizes|KOTs|guests|visits|points|pts|minutes|seconds|backups|categories|changes|areas|dishes)\b/g;
    const bare: string[] = [];
    for (const load of Object.values(sources)) {
      const source = (await load());
      for (const [, , text] of source.matchAll(/(['"])((?:\\.|(?!\1).)*)\1/g)) {
        for (const [, count] of text.matchAll(counted)) if (!pluralNamesOf(text).includes(count)) bare.push(text);
      }
    }
    expect(bare).toEqual([]);
  }, 120_000);

  // The program runs on Linux: no text tells the owner to use another system's drivers, folders or tools.
  it('no text on screen speaks of another operating system', async () => {
    const files = import.meta.glob(['/src/**/*.ts', '/src/**/*.tsx', '!/src/**/*.test.*'], { query: '?raw', import: 'default' });
    const shown = new Set(Object.entries(marathi).flat());
    for (const load of Object.values(files)) for (const key of literalCalls((await load()))) shown.add(key);
    const otherSystem = /\bWindows\b|\b[A-Z]:\\|\/Volumes\/|Generic \/ Text Only|Quick Assist|\.exe\b|macOS/;
    expect([...shown].filter((text) => otherSystem.test(text))).toEqual([]);
  }, 120_000);

  it('finds calls the way the page writes them', () => {
    const sample = readFileSync(new URL('../features/login/PinScreen.tsx', import.meta.url), 'utf8');
    expect(literalCalls(sample)).toContain('enter your PIN');
  });
});
