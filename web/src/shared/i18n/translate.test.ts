import { describe, expect, it } from 'vitest';
import { marathi, marathiModules } from './dictionary';
import { languageOf, localeOf, placeholdersOf, splitRich, translateWith } from './translate';

describe('translate', () => {
  const dict = {
    'Table {name}': 'टेबल {name}',
    Empty: '',
    'KOT #{n} from {waiter}': '{waiter} कडून KOT #{n}',
    'Category|expense': 'प्रकार',
  };

  it.each([
    ['English returns the key', 'en', 'Table {name}', { name: '5' }, 'Table 5'],
    ['Marathi uses the entry', 'mr', 'Table {name}', { name: '5' }, 'टेबल 5'],
    ['a missing key stays English', 'mr', 'Print bill', undefined, 'Print bill'],
    ['an empty entry counts as missing', 'mr', 'Empty', undefined, 'Empty'],
    ['English drops a context', 'en', 'Category|expense', undefined, 'Category'],
    ['Marathi uses the context entry', 'mr', 'Category|expense', undefined, 'प्रकार'],
    ['a missing context key stays English without it', 'mr', 'Category|menu', undefined, 'Category'],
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

  it('each text has one owner: no key is in two module dictionaries', () => {
    const owners = new Map<string, string[]>();
    for (const [name, dictionary] of marathiModules) {
      for (const key of Object.keys(dictionary)) owners.set(key, [...(owners.get(key) ?? []), name]);
    }
    const twice = [...owners].filter(([, names]) => names.length > 1).map(([key, names]) => `"${key}": ${names.join(', ')}`);
    expect(twice).toEqual([]);
  });

  // Rows where two screens once worded a text apart; a key with a context keeps its own word.
  it.each([
    ['Categories', 'विभाग'],
    ['Category', 'विभाग'],
    ['Category|expense', 'प्रकार'],
    ['In stock', 'उपलब्ध'],
    ['In stock|quantity', 'शिल्लक'],
    ['Dine In', 'डाइन-इन (टेबलवर)'],
    ['KOT #{n} sent', 'KOT #{n} पाठवली'],
    ['Table {name}', 'टेबल {name}'],
    ['{label} on hold', '{label} होल्डवर ठेवले'],
    ['Inventory', 'स्टॉक'],
    ['Close Lumvaro?', 'Lumvaro बंद करायचे का?'],
  ])('Marathi shows "%s" as "%s"', (key, wording) => {
    expect(translateWith(marathi, 'mr', key)).toBe(wording);
  });
});
