// @vitest-environment jsdom
import { getAllByRole, getByRole, queryByRole } from '@testing-library/dom';
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { domRoot, kProviderReads, settle, stubCommands, typeInto, type CommandArgs } from '../testing';
import { button, buttons, clickAndSettle, field, isOff } from '../testQueries';
import { MenuImportButton } from './MenuImportButton';
import { MenuImportDialog } from './MenuImportDialog';
import type { ImportResult } from '../records';

const kFile = [
  'category,item,size,price,veg,gst',
  'Starters,Paneer Tikka,,260,veg,5',
  'Starters,Chicken Lollipop,,300,nonveg,5',
  'Starters,Veg Crispy,,ask,veg,5',
  'Soups,Tomato Soup,,120,veg,5',
].join('\n');

let calls: Array<[string, CommandArgs]>;
let answer: ImportResult | Error;
const dom = domRoot();

beforeEach(() => {
  calls = [];
  answer = { categoriesCreated: 1, itemsCreated: 2, itemsUpdated: 1, itemsSkipped: 0, itemsRemoved: 0 };
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'get_settings') return {};
    if (command === 'import_menu') {
      if (answer instanceof Error) throw answer;
      return answer;
    }
    if (command === 'backup_database') return '/backups/lumvaro-1.db';
    return null;
  });
});

const doc = () => dom.container.ownerDocument;
const dialog = () => queryByRole(doc().body, 'dialog');
const importButton = (problem?: string) => button(/^Import \d+ rows?$/, undefined, problem === undefined ? {} : { description: problem });
// A mode is named by its title and then its description.
const radio = (name: string) => getByRole<HTMLInputElement>(doc().body, 'radio', { name: new RegExp(`^${name.replace(/[+()]/g, '\\$&')}`) });
const skipBox = () => getByRole<HTMLInputElement>(doc().body, 'checkbox', { name: /^Skip \d+ rows? with problems$/ });
const toasts = () => [...doc().querySelectorAll('.toast')].map((t) => t.textContent);
const sent = () => calls.filter(([c]) => !kProviderReads.includes(c)).map(([c]) => c);

async function open(existing: Array<{ name: string }>, text = kFile) {
  const onDone = vi.fn();
  const onClose = vi.fn();
  await dom.render(<MenuImportDialog fileName="menu.csv" content={{ ok: true, text }} existing={existing} onClose={onClose} onDone={onDone} />);
  await settle();
  return { onDone, onClose };
}

describe('the menu import dialog', () => {
  it('previews the file: counts, what exists, the problem row and each entry status', async () => {
    await open([{ name: 'paneer tikka' }]);
    expect(dialog()!.getAttribute('aria-labelledby')).toBeTruthy();
    const chips = [...doc().querySelectorAll('.menuimport-chip')].map((c) => c.textContent);
    expect(chips).toEqual(['2 categories', '4 items (3 new, 1 already in menu)', '4 rows', '1 with problems']);
    expect(radio('Add new + update existing').checked).toBe(true);
    expect(doc().querySelector('.menuimport-problems')!.textContent).toBe('Line 4 Veg Crispy Price "ask" is not a number');
    const statuses = () => [...doc().querySelectorAll('.menuimport-entry')].map((e) => `${e.querySelector('.menuimport-name')!.textContent}: ${e.querySelector('.menuimport-status')!.textContent}`);
    expect(statuses()).toEqual(['Paneer Tikka: update', 'Chicken Lollipop: new', 'Veg Crispy: problem', 'Tomato Soup: new']);
    await clickAndSettle(radio('Add new items only'));
    expect(statuses()[0]).toBe('Paneer Tikka: skip (exists)');
  });

  it('starts in add mode for an empty menu', async () => {
    await open([]);
    expect(radio('Add new items only').checked).toBe(true);
  });

  it('imports only the clean rows, and only while rows with problems are skipped', async () => {
    const { onDone } = await open([]);
    expect(importButton().textContent).toBe('Import 3 rows');
    await clickAndSettle(skipBox());
    expect(isOff(importButton('Skip the rows with problems to import the rest.'))).toBe(true);
    await clickAndSettle(skipBox());
    await clickAndSettle(importButton());
    const [, args] = calls.find(([c]) => c === 'import_menu')!;
    expect(args.mode).toBe('add');
    expect((args.rows as Array<{ item: string }>).map((r) => r.item)).toEqual(['Paneer Tikka', 'Chicken Lollipop', 'Tomato Soup']);
    expect(sent()).toEqual(['import_menu']);
    expect(toasts()).toContain('2 added · 1 updated · 1 new category');
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it('replaces only after the confirmation word, with a backup first and the whole menu in one call', async () => {
    await open([{ name: 'Old Thali' }, { name: 'Old Lassi' }]);
    await clickAndSettle(radio('Replace whole menu'));
    expect(dialog()!.textContent).toContain('This removes all 2 current items, their recipes and add-on links. A backup is taken first.');
    const word = field('Type REPLACE to confirm:');
    await typeInto(word, 'replac');
    expect(isOff(importButton('Type REPLACE to confirm.'))).toBe(true);
    await typeInto(word, ' replace ');
    expect(isOff(importButton(''))).toBe(false);
    await clickAndSettle(importButton());
    expect(sent()).toEqual(['backup_database', 'import_menu']);
  });

  it('says why a file with no usable row cannot be imported', async () => {
    await open([], ['category,item,size,price,veg,gst', 'Starters,Veg Crispy,,ask,veg,5'].join('\n'));
    expect(isOff(importButton('The file has no row that can be imported.'))).toBe(true);
  });

  it('keeps the dialog open and the menu as it was when the program refuses', async () => {
    answer = new Error('The file has no menu rows.');
    const { onDone } = await open([]);
    await clickAndSettle(importButton());
    expect(toasts()).toContain('The file has no menu rows.');
    expect(onDone).not.toHaveBeenCalled();
    expect(isOff(importButton())).toBe(false);
  });

  it('says so when nothing changed', async () => {
    answer = { categoriesCreated: 0, itemsCreated: 0, itemsUpdated: 0, itemsSkipped: 0, itemsRemoved: 0 };
    await open([], 'category,item,price\nTea,Chai,20\n');
    await clickAndSettle(importButton());
    expect(toasts()).toContain('Nothing changed');
  });

  it('offers only Close for a file it cannot read', async () => {
    await open([], 'Dish,Cost\nChai,20\n');
    expect(dialog()!.textContent).toContain('Missing column "category"');
    expect(getAllByRole(dialog()!, 'button')).toEqual(buttons('Close', dialog()!));
    expect(buttons('Close', dialog()!)).toHaveLength(2);
  });
});

describe('the import button', () => {
  it('refuses a file in an old code page and lets the same file be chosen again', async () => {
    await dom.render(<MenuImportButton existing={[]} onImported={() => {}} />);
    const input = doc().querySelector<HTMLInputElement>('input[type="file"]')!;
    expect(input.accept).toBe('.csv,text/csv,text/plain');
    const file = new File([new Uint8Array([0x69, 0x74, 0x65, 0x6d, 0x0a, 0x43, 0x72, 0xe8, 0x6d, 0x65])], 'old.csv');
    Object.defineProperty(input, 'files', { value: [file], configurable: true });
    await act(async () => input.dispatchEvent(new Event('change', { bubbles: true })));
    await settle();
    expect(dialog()!.textContent).toContain('Import menu · old.csv');
    expect(dialog()!.textContent).toContain('not a text file in UTF-8 or UTF-16');
    expect(input.value).toBe('');
  });
});
