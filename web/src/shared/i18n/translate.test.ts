import { describe, expect, it } from 'vitest';
import { marathi, marathiModules } from './dictionary';
import { languageOf, localeOf, placeholdersOf, pluralNamesOf, splitRich, translateWith } from './translate';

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

describe('counts', () => {
  const dict = {
    '{n} {n|bill|bills}': '{n} {n|बिल|बिले}',
    '{n|Press 1|Press 1–{n}} to pick': '{n|1|1–{n}} दाबा',
    '{tables} {tables|table|tables} in {areas} {areas|area|areas}': '{areas} {areas|विभागात|विभागांत} {tables} {tables|टेबल|टेबले}',
  };

  it.each([
    ['one is singular', 'en', '{n} {n|bill|bills}', { n: 1 }, '1 bill'],
    ['two is plural', 'en', '{n} {n|bill|bills}', { n: 2 }, '2 bills'],
    ['none is plural', 'en', '{n} {n|bill|bills}', { n: 0 }, '0 bills'],
    ['a fraction is plural', 'en', '{n} {n|bill|bills}', { n: 1.5 }, '1.5 bills'],
    ['a count given as text', 'en', '{n} {n|bill|bills}', { n: '1' }, '1 bill'],
    ['Marathi one', 'mr', '{n} {n|bill|bills}', { n: 1 }, '1 बिल'],
    ['Marathi many', 'mr', '{n} {n|bill|bills}', { n: 12 }, '12 बिले'],
    ['a form holds a placeholder', 'en', '{n|Press 1|Press 1–{n}} to pick', { n: 1 }, 'Press 1 to pick'],
    ['the other form holds it too', 'en', '{n|Press 1|Press 1–{n}} to pick', { n: 4 }, 'Press 1–4 to pick'],
    ['Marathi words its own forms', 'mr', '{n|Press 1|Press 1–{n}} to pick', { n: 4 }, '1–4 दाबा'],
    ['two counts, each its own form', 'en', '{tables} {tables|table|tables} in {areas} {areas|area|areas}', { tables: 1, areas: 1 }, '1 table in 1 area'],
    ['two counts in Marathi', 'mr', '{tables} {tables|table|tables} in {areas} {areas|area|areas}', { tables: 5, areas: 1 }, '1 विभागात 5 टेबले'],
    ['a count not given keeps the choice', 'en', '{n} {n|bill|bills}', { m: 1 }, '{n} {n|bill|bills}'],
  ] as const)('%s', (_, lang, text, values, want) => {
    expect(translateWith(dict, lang, text, values)).toBe(want);
  });

  // The page's own texts, through the page's dictionary.
  it.each([
    ['en', '{n} {n|bill|bills}', { n: 1 }, '1 bill'],
    ['en', '{n} {n|size|sizes}', { n: 1 }, '1 size'],
    ['en', '{n|Press 1|Press 1–{n}} to pick quickly · Esc to close', { n: 1 }, 'Press 1 to pick quickly · Esc to close'],
    ['en', '{n} {n|order is|orders are} still open. Settle or cancel {n|it|them} before closing the day.', { n: 1 }, '1 order is still open. Settle or cancel it before closing the day.'],
    ['mr', '{n} {n|bill|bills}', { n: 1 }, '1 बिल'],
    ['mr', '{n} {n|bill|bills}', { n: 3 }, '3 बिले'],
    ['mr', '{n} {n|minute|minutes}', { n: 1 }, '1 मिनिट'],
    ['mr', '{n|Press 1|Press 1–{n}} to pick quickly · Esc to close', { n: 1 }, 'पटकन निवडण्यासाठी 1 दाबा · बंद करण्यासाठी Esc'],
    ['mr', '{n} {n|order is|orders are} still open. Settle or cancel {n|it|them} before closing the day.', { n: 1 }, '1 ऑर्डर अजून चालू आहे. दिवस बंद करण्याआधी तिचे पैसे घ्या किंवा ती रद्द करा.'],
  ] as const)('%s: "%s" with %o', (lang, text, values, want) => {
    expect(translateWith(marathi, lang, text, values)).toBe(want);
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
        // Marathi may choose its words by a count the English does not inflect for, never by a value it lacks.
        const names = new Set([...placeholdersOf(key), ...pluralNamesOf(key)]);
        for (const count of pluralNamesOf(value)) {
          if (!names.has(count)) problems.push(`${name}: "${key}" → "${value}" chooses by {${count}}, which the text has not`);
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
