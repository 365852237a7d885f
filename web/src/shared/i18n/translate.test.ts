import { describe, expect, it } from 'vitest';
import { marathi, marathiModules } from './dictionary';
import { languageOf, localeOf, placeholdersOf, splitRich, translateWith } from './translate';

describe('translate', () => {
  const dict = { 'Table {name}': 'टेबल {name}', Empty: '', 'KOT #{n} from {waiter}': '{waiter} कडून KOT #{n}' };

  it.each([
    ['English returns the key', 'en', 'Table {name}', { name: '5' }, 'Table 5'],
    ['Marathi uses the entry', 'mr', 'Table {name}', { name: '5' }, 'टेबल 5'],
    ['a missing key stays English', 'mr', 'Print bill', undefined, 'Print bill'],
    ['an empty entry counts as missing', 'mr', 'Empty', undefined, 'Empty'],
    ['no values keeps the braces', 'mr', 'Table {name}', undefined, 'टेबल {name}'],
    ['values without the name keep it', 'mr', 'Table {name}', { other: 1 }, 'टेबल {name}'],
    ['zero becomes the digit 0', 'en', 'Table {name}', { name: 0 }, 'Table 0'],
    ['placeholders in the translation order', 'mr', 'KOT #{n} from {waiter}', { n: 7, waiter: 'Ravi' }, 'Ravi कडून KOT #7'],
    ['a value is not read as a placeholder again', 'en', 'Table {name}', { name: '{name}' }, 'Table {name}'],
  ] as const)('%s', (_, lang, text, values, want) => {
    expect(translateWith(dict, lang, text, values)).toBe(want);
  });

  it('only "mr" is Marathi', () => {
    expect(['mr', 'en', '', 'hi', undefined, 'MR'].map(languageOf)).toEqual(['mr', 'en', 'en', 'en', 'en', 'en']);
  });

  it('Marathi dates and numbers keep Latin digits', () => {
    expect(localeOf('mr')).toBe('mr-IN-u-nu-latn');
    expect(localeOf('en')).toBe('en-IN');
    const day = new Date(2024, 0, 15).toLocaleDateString(localeOf('mr'), { day: 'numeric', month: 'short' });
    expect(day).toMatch(/15/);
    expect(day).not.toMatch(/[०-९]/);
  });

  it('splits rich text at the named placeholders only', () => {
    const bold = { bold: 'Staff' };
    expect(splitRich('see {staff} then {other}.', { staff: bold })).toEqual(['see ', bold, ' then {other}.']);
    expect(splitRich('{staff}', { staff: bold })).toEqual([bold]);
  });
});

describe('Marathi dictionaries', () => {
  it('every entry keeps exactly its key placeholders and none is empty', () => {
    const problems: string[] = [];
    for (const [name, dictionary] of marathiModules) {
      for (const [key, value] of Object.entries(dictionary)) {
        if (!value.trim()) problems.push(`${name}: "${key}" is empty`);
        if (placeholdersOf(key).join() !== placeholdersOf(value).join()) {
          problems.push(`${name}: "${key}" → "${value}" changes the placeholders`);
        }
      }
    }
    expect(problems).toEqual([]);
  });

  it('the desktop dictionary only rewords keys of the module dictionaries, and wins', () => {
    const modules = marathiModules.filter(([name]) => name !== 'mr/desktop');
    const desktop = Object.fromEntries(marathiModules)['mr/desktop'];
    for (const [key, value] of Object.entries(desktop)) {
      expect(modules.some(([, d]) => key in d), key).toBe(true);
      expect(marathi[key]).toBe(value);
    }
    expect(marathi['Inventory']).toBe(desktop['Inventory']);
  });

  it('the nine dictionaries merge in their fixed order', () => {
    expect(marathiModules.map(([name]) => name)).toEqual([
      'mr/billing',
      'mr/common',
      'mr/keyboard',
      'mr/manage',
      'mr/operations',
      'mr/setup',
      'mr/shell',
      'mr/updates',
      'mr/desktop',
    ]);
  });
});
