// @vitest-environment jsdom
import { getByRole, queryAllByRole, queryByRole } from '@testing-library/dom';
import { act, type ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { marathi } from '../../shared/i18n/dictionary';
import { useSettings } from '../../shared/settings';
import { domRoot, hookProbe, settle, stubCommands, typeInto } from '../../shared/testing';
import { button, buttons, clickAndSettle, dialogNamed, field, isOff, maybeField, press } from '../../shared/testQueries';
import { SetupWizard } from './SetupWizard';
import { DoneStep } from './steps/DoneStep';
import { initialState, opened } from './wizard';
import type { User } from '../../shared/records';

const owner: User = { id: 1, name: 'Asha', role: 'owner', active: 1, permissions: '' };
let stored: Record<string, string>;
let items: Array<{ id: number; name: string }>;
let sent: string[];
let imports: Array<{ mode: unknown; items: string[] }>;
const dom = domRoot();
const store = hookProbe(useSettings);

beforeEach(() => {
  stored = { setup_done: '1', restaurant_name: 'Sai', business_type: 'restaurant', kot_enabled: '1', pin_hint: '0' };
  items = [];
  sent = [];
  imports = [];
  stubCommands((command, args) => {
    sent.push(command);
    if (command === 'get_settings') return { ...stored };
    if (command === 'save_settings') {
      Object.assign(stored, args.settings);
      return null;
    }
    if (command === 'list_users') return [owner];
    if (command === 'list_items') return items;
    if (command === 'clear_menu') {
      items = [];
      return null;
    }
    if (command === 'backup_folder') return '/srv/lumvaro/data/backups';
    if (command === 'import_menu') {
      const names = (args.rows as Array<{ item: string }>).map((row) => row.item);
      imports.push({ mode: args.mode, items: names });
      items = names.map((name, id) => ({ id, name }));
      return { categoriesCreated: 2, itemsCreated: names.length, itemsUpdated: 0, itemsSkipped: 0, itemsRemoved: 0 };
    }
    return [];
  });
});

/** As the shell shows it: only once the settings are in. */
function Loaded({ children }: { children: ReactNode }) {
  return useSettings().loaded ? children : null;
}

/** Presses the button whose name starts with `text`: a choice card's name goes on with its description. */
const click = (text: string) => press(new RegExp(`^${text}`));

describe('the set-up wizard in repeat mode', () => {
  it('"Close setup" leaves the page with what the steps wrote, not the settings it opened with', async () => {
    const onClose = vi.fn();
    await dom.render(
      <Loaded>
        <store.Probe />
        <SetupWizard firstRun={false} onClose={onClose} />
      </Loaded>,
    );
    await settle();
    await click('Go through setup');
    await typeInto(field(/^Restaurant name/), 'Sai Dhaba');
    await click('Takeaway');
    await click('Continue');
    await settle();
    expect(stored).toMatchObject({ restaurant_name: 'Sai Dhaba', kot_enabled: '0' });

    await click('Close setup');
    await settle();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(store.value()?.settings).toMatchObject({ restaurant_name: 'Sai Dhaba', business_type: 'takeaway', kot_enabled: '0' });
  });
});

describe('the summary', () => {
  it('names the printer bills go to: an address left in the field of a USB printer is not a network printer', async () => {
    const state = opened(initialState(stored, false), stored, [owner], 12);
    const summary = async (printer: Partial<typeof state.printer>) => {
      await dom.render(<DoneStep state={{ ...state, printer: { ...state.printer, ...printer } }} />);
      const rows = [...document.querySelectorAll('.wizard-summary > div')].map((row) => [row.querySelector('dt')?.textContent, row.querySelector('dd')?.textContent]);
      return rows.find(([label]) => label === 'Printer')?.[1];
    };
    expect(await summary({ type: 'usb', name: 'TVS RP3200', host: '192.168.1.100' })).toBe('Print dialog');
    expect(await summary({ type: 'lan', host: '192.168.1.100' })).toBe('Network 192.168.1.100');
  });
});

/** A first run at the menu step with "import" chosen, before or after an import. */
async function openMenuStep(imported: boolean) {
  stored = { ...stored, setup_done: '0', pin_hint: '0', setup_draft: JSON.stringify({ step: 3, biz: 'restaurant', menuChoice: 'import', imported }) };
  await dom.render(
    <Loaded>
      <SetupWizard firstRun />
    </Loaded>,
  );
  await settle();
}

describe('the menu step after an import', () => {
  const dishes = (n: number) => Array.from({ length: n }, (_, id) => ({ id, name: `Dish ${id}` }));
  const cards = () => buttons(/^(Import from CSV|Keep current menu|Start with the sample menu|Start empty)/).map((card) => card.textContent);
  const dialog = () => queryByRole(document.body, 'dialog');

  it('shows the dishes the menu holds, not demo items, and asks before removing them, naming how many', async () => {
    items = dishes(20);
    await openMenuStep(true);
    expect(cards()).toEqual([
      expect.stringContaining('Import from CSV'),
      'Keep current menu20 items stay as they are.',
      'Start empty, add items laterRemoves all 20 current items and categories.',
    ]);
    await click('Start empty');
    await click('Continue');
    await settle();
    expect(dialogNamed('Remove all 20 items from the menu?')).toBeTruthy();
    expect(sent).not.toContain('clear_menu');
    await press('Keep the menu', dialog()!);
    expect([dialog(), items.length, sent.includes('clear_menu')]).toEqual([null, 20, false]);

    await click('Continue');
    await settle();
    await press('Remove 20 items', dialog()!);
    await settle();
    expect([dialog(), items.length]).toEqual([null, 0]);
  });

  it('one dish is named in the singular', async () => {
    items = dishes(1);
    await openMenuStep(true);
    await click('Start empty');
    await click('Continue');
    await settle();
    expect(cards()[1]).toBe('Keep current menu1 item stays as it is.');
    expect(dialogNamed('Remove the 1 item from the menu?')).toBeTruthy();
  });
});

describe("a first run's CSV import", () => {
  const kFile = ['category,item,price', 'Starters,Paneer Tikka,260', 'Breads,Butter Naan,60'].join('\n');
  const chips = (box: HTMLElement) => [...box.querySelectorAll('.menuimport-chip')].map((chip) => chip.textContent);

  async function chooseFile() {
    const input = field('Menu CSV file');
    Object.defineProperty(input, 'files', { value: [new File([kFile], 'menu.csv', { type: 'text/csv' })], configurable: true });
    await act(async () => input.dispatchEvent(new Event('change', { bubbles: true })));
    await settle();
    return dialogNamed('Import menu · menu.csv');
  }

  it('replaces the sample dishes unasked, none of them counted as in the menu; the menu it made is then asked about', async () => {
    items = [
      { id: 1, name: 'Paneer Tikka' },
      { id: 2, name: 'Masala Dosa' },
    ];
    await openMenuStep(false);

    const sample = await chooseFile();
    expect(chips(sample)).toContain('2 items (2 new, 0 already in menu)');
    expect([queryAllByRole(sample, 'radio'), maybeField('Type REPLACE to confirm:', sample)]).toEqual([[], null]);
    sent = [];
    await clickAndSettle(button('Import 2 rows', sample));
    expect(imports).toEqual([{ mode: 'replace', items: ['Paneer Tikka', 'Butter Naan'] }]);
    expect(sent).not.toContain('backup_database');
    expect(queryByRole(document.body, 'dialog')).toBeNull();

    // The dishes are the owner's now: replacing them again asks for the word, after a backup.
    const own = await chooseFile();
    expect(chips(own)).toContain('2 items (0 new, 2 already in menu)');
    expect(isOff(button('Import 2 rows', own))).toBe(true);
    await typeInto(field('Type REPLACE to confirm:', own), 'REPLACE');
    await clickAndSettle(button('Import 2 rows', own));
    expect([imports.length, sent.filter((command) => command === 'backup_database').length]).toEqual([2, 1]);
  });
});

describe('the summary names the backup folder the program uses', () => {
  it.each([
    ['backups on', '1', 'On (/srv/lumvaro/data/backups)'],
    ['backups off', '0', 'Off'],
  ])('%s', async (_, autoBackup, shown) => {
    stored = { ...stored, auto_backup: autoBackup };
    const state = opened(initialState(stored, false), stored, [owner], 12);
    await dom.render(
      <Loaded>
        <DoneStep state={state} />
      </Loaded>,
    );
    await settle();
    const rows = [...document.querySelectorAll('.wizard-summary > div')].map((row) => [row.querySelector('dt')?.textContent, row.querySelector('dd')?.textContent]);
    expect(rows.find(([label]) => label === 'Daily backup')?.[1]).toBe(shown);
  });
});

describe("a first run's Continue", () => {
  async function openAt(step: number, language = 'en') {
    // The owner has only the default PIN: the owner step holds Continue until one is chosen.
    stored = { ...stored, setup_done: '0', pin_hint: '1', language, setup_draft: JSON.stringify({ step, biz: 'restaurant', menuChoice: 'sample', imported: false }) };
    await dom.unmount();
    await dom.render(
      <Loaded>
        <SetupWizard firstRun />
      </Loaded>,
    );
    await settle();
  }

  /** The sentence that describes the button, or null. */
  const description = (control: HTMLElement) => {
    const id = control.getAttribute('aria-describedby');
    return id ? (document.getElementById(id)?.textContent ?? null) : null;
  };

  it('is off only with the reason beside it, at every step', async () => {
    const seen: Array<[string, boolean, string | null]> = [];
    for (const step of [1, 2, 3, 4, 5, 6]) {
      await openAt(step);
      const next = button('Continue');
      seen.push([getByRole(document.body, 'heading', { level: 1 }).textContent ?? '', isOff(next), description(next)]);
    }
    expect(seen.filter(([, off, why]) => off !== (why !== null))).toEqual([]);
    // Every step of a restaurant was seen, the owner step among them, held.
    expect(seen.map(([heading, off]) => [heading, off])).toEqual([
      ['Tell us about your restaurant', false],
      ['Create your owner login', true],
      ['Add your menu', false],
      ['Set up your tables', false],
      ['Connect your bill printer', false],
      ['Accept UPI payments', false],
    ]);
  });

  it('refused for a mistyped GSTIN, brings the reason below the fields into view at each press', async () => {
    // jsdom lays nothing out: what matters is which element is asked to show itself.
    const shown: Element[] = [];
    const scroll = vi.fn(function (this: Element) {
      shown.push(this);
    });
    Element.prototype.scrollIntoView = scroll;
    try {
      stored.gst_enabled = '1';
      await openAt(1);
      await typeInto(field('Restaurant name *'), 'Sai Dhaba');
      await typeInto(field('GSTIN (optional)'), '27AAPFU0939F1ZW');
      for (const press of [1, 2]) {
        await clickAndSettle(button('Continue'));
        const reason = getByRole(document.body, 'alert');
        expect(reason.textContent).toBe('The last character should be V; check the GSTIN for a typo.');
        expect([shown.length, shown[shown.length - 1]]).toEqual([press, reason]);
      }
      expect(stored.gstin).toBeUndefined();
    } finally {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    }
  });

  const en = (text: string) => text;
  const mr = (text: string) => marathi[text];
  it.each([
    ['no PIN yet', '', '', en, 'Choose a 4 to 6 digit PIN.'],
    ['a 3-digit PIN', '482', '482', en, 'Choose a 4 to 6 digit PIN.'],
    ['two different PINs', '4826', '4827', en, "The two PINs don't match."],
    ['two different PINs in Marathi', '4826', '4827', mr, "The two PINs don't match."],
    ['a 3-digit PIN in Marathi', '482', '482', mr, 'Choose a 4 to 6 digit PIN.'],
  ] as const)('at the owner step, with %s, says why it is off until the PINs pass', async (_, pin, repeat, say, why) => {
    await openAt(2, say === mr ? 'mr' : 'en');
    const typePins = async (first: string, second: string) => {
      await typeInto(field(say('New PIN *')), first);
      await typeInto(field(say('Repeat PIN')), second);
    };
    await typePins(pin, repeat);
    const next = button(say('Continue'));
    // Held, not disabled: Tab still reaches it, and a screen reader hears why.
    expect([isOff(next), next.disabled]).toEqual([true, false]);
    const shown = getByRole(document.body, 'alert');
    expect(shown.textContent).toBe(say(why));
    expect(getByRole(document.body, 'button', { name: say('Continue'), description: say(why) })).toBe(next);

    // A press only shows the reason again, as a new alert; no one is saved and the step stays.
    sent = [];
    await clickAndSettle(next);
    expect(sent).not.toContain('save_user');
    expect(getByRole(document.body, 'heading', { level: 1 }).textContent).toBe(say('Create your owner login'));
    expect([getByRole(document.body, 'alert').textContent, shown.isConnected]).toEqual([say(why), false]);

    await typePins('4826', '4826');
    expect([isOff(next), queryByRole(document.body, 'alert'), description(next)]).toEqual([false, null, null]);
  });
});
