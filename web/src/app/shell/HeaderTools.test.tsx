// @vitest-environment jsdom
import { getByRole, queryByRole } from '@testing-library/dom';
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EventHubProvider } from '../../shared/eventHub';
import { marathi } from '../../shared/i18n/dictionary';
import { LanguageProvider } from '../../shared/i18n/language';
import { UnprintedProvider } from '../../shared/print/UnprintedProvider';
import { makeKot, makeOrder } from '../../shared/fixtures';
import { SessionContext } from '../../shared/session';
import { SettingsProvider } from '../../shared/settings';
import { domRoot, refusal, settle, stubCommands, testSession, unprintedProgram } from '../../shared/testing';
import { maybeButton } from '../../shared/testQueries';
import { ToastProvider } from '../../shared/ui/toast';
import { SessionProvider } from '../SessionProvider';
import { AlertsChip } from './HeaderTools';
import type { HeaderStatus, User } from '../../shared/records';

const cashier: User = { id: 4, name: 'Ravi', role: 'cashier', active: 1, permissions: '' };
const quiet: HeaderStatus = {
  kotsNew: 0,
  kotsPreparing: 0,
  kotsReady: 0,
  todaySales: 0,
  todayBills: 0,
  runningOrders: 0,
  lastBackup: '2026-03-03 23:00:01',
  pinGuessing: false,
  manyWrongPins: false,
  pinGuessingStaff: [],
  pinGuessingAdmission: false,
  pinLockouts: [],
};
const dom = domRoot();

async function show(status: HeaderStatus, language = 'en') {
  stubCommands((command) => (command === 'get_settings' ? { printer_type: 'dialog', language } : null));
  await dom.render(
    <SessionContext.Provider value={testSession(cashier)}>
      <AlertsChip status={status} />
    </SessionContext.Provider>,
  );
  await settle();
}

// The chip is read out as "Alerts: 1 …", in either language.
const chip = () => maybeButton(new RegExp(`^(Alerts|${marathi.Alerts}):`), dom.container);

describe('the header alert of many wrong PINs', () => {
  it('shows while the network service sees them, to whoever is at the counter', async () => {
    await show(quiet);
    expect(chip()).toBeNull();
    await show({ ...quiet, pinGuessing: true, manyWrongPins: true });
    expect(chip()?.title).toBe('Many wrong PINs from the restaurant network');
    await act(async () => chip()!.click());
    expect(getByRole(document.body, 'dialog').textContent).toContain(
      'New phones may have to wait before they log in: let them in with the QR code in Waiter app.',
    );
  });

  it('speaks Marathi', async () => {
    await show({ ...quiet, pinGuessing: true, manyWrongPins: true }, 'mr');
    expect(chip()?.title).toBe('रेस्टॉरंटच्या नेटवर्कवरून बरेच चुकीचे PIN');
  });
});

// A waiter's own phones locked out for their wrong PINs, or the Waiter app's
// QR code, tell the counter whose they are: the guests' alert says nothing
// of them.
describe('the header alerts of wrong PINs from a staff member or the QR code', () => {
  const cases = [
    {
      what: 'one waiter',
      status: { ...quiet, pinGuessing: true, pinGuessingStaff: [{ staffId: 7, name: 'Meera Kulkarni' }] },
      en: ["Wrong PINs from Meera Kulkarni's phones"],
      mr: ['Meera Kulkarni यांच्या फोनवरून चुकीचे PIN'],
    },
    {
      what: 'two waiters and the QR code',
      status: {
        ...quiet,
        pinGuessing: true,
        pinGuessingStaff: [
          { staffId: 7, name: 'Meera Kulkarni' },
          { staffId: 4, name: 'Ravi' },
        ],
        pinGuessingAdmission: true,
      },
      en: ["Wrong PINs from Meera Kulkarni's phones", "Wrong PINs from Ravi's phones", 'Wrong PINs with the Waiter app QR code'],
      mr: ['Meera Kulkarni यांच्या फोनवरून चुकीचे PIN', 'Ravi यांच्या फोनवरून चुकीचे PIN', 'वेटर ॲपच्या QR कोडने चुकीचे PIN'],
    },
    {
      // Two members of one name each get their own alert, told apart by their numbers.
      what: 'two waiters of one name',
      status: {
        ...quiet,
        pinGuessing: true,
        pinGuessingStaff: [
          { staffId: 4, name: 'Ravi' },
          { staffId: 12, name: 'Ravi' },
        ],
      },
      en: ["Wrong PINs from Ravi #4's phones", "Wrong PINs from Ravi #12's phones"],
      mr: ['Ravi #4 यांच्या फोनवरून चुकीचे PIN', 'Ravi #12 यांच्या फोनवरून चुकीचे PIN'],
    },
  ];
  for (const c of cases) {
    for (const language of ['en', 'mr'] as const) {
      it(`names ${c.what} (${language})`, async () => {
        await show(c.status, language);
        expect(chip()?.title).toBe(c[language].join(' · '));
        await act(async () => chip()!.click());
        const titles = [...getByRole(document.body, 'dialog').querySelectorAll('.ht-entry-title')].map((title) => title.textContent);
        expect(titles).toEqual(c[language]);
        expect(getByRole(document.body, 'dialog').textContent).not.toContain(
          language === 'en' ? 'Many wrong PINs from the restaurant network' : 'रेस्टॉरंटच्या नेटवर्कवरून बरेच चुकीचे PIN',
        );
      });
    }
  }
});

// Each holder the restaurant network makes wait for wrong PINs is named in its alert with until when, and with the
// way out that works now. Whoever is at the counter presses Let them in, and the approval box asks there and then for
// the PIN of someone who may approve others, the signed-in owner included: the command carries that PIN, which the
// program checks, and the header is read again. A holder that had all the wrong PINs a day allows gets no button,
// since nothing at the counter ends its wait. The QR code is offered for new phones only while it lets them in.
describe('the header alerts of who waits for wrong PINs', () => {
  const owner: User = { id: 1, name: 'Asha', role: 'owner', active: 1, permissions: '' };
  const manager: User = { id: 3, name: 'Meena', role: 'manager', active: 1, permissions: '' };
  const pins: Record<string, User> = { '1111': owner, '2222': cashier, '3333': manager };
  // The alerts read the clock for whether a wait ends today: it is ten in the morning of 4 March.
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 4, 10, 0));
  });
  afterEach(() => vi.useRealTimers());
  const codes = { holder: 'codes', staffId: null, name: '', seconds: 14 * 3600, until: '2026-03-05 00:00:00', addresses: 0, letIn: true } as const;
  const keyless = { holder: 'keyless', staffId: null, name: '', seconds: 40 * 60, until: '2026-03-04 10:40:00', addresses: 0, letIn: true } as const;
  const meera = { holder: 'staff', staffId: 7, name: 'Meera Kulkarni', seconds: 9 * 60 + 1, until: '2026-03-04 10:09:01', addresses: 0, letIn: true } as const;
  const guessing: HeaderStatus = {
    ...quiet,
    pinGuessing: true,
    manyWrongPins: true,
    pinGuessingStaff: [{ staffId: 7, name: 'Meera Kulkarni' }],
    pinGuessingAdmission: true,
  };
  const qrAdvice = 'New phones may have to wait before they log in: let them in with the QR code in Waiter app.';
  const words = {
    en: {
      qrAdvice,
      codesNote: 'The QR code lets no phone in until Thu, 12:00 am (14 more hours).',
      keylessNote: "Phones without a key can't log in until 10:40 am (40 more minutes).",
      meeraNote: "Meera Kulkarni's phones and kitchen screens can't log in until 10:10 am (10 more minutes).",
      codesSpent:
        "The QR code lets no phone in until Thu, 12:00 am (14 more hours): it has had all the wrong PINs a day allows, so letting it in can't help before then.",
      keylessSpent:
        "Phones without a key can't log in until 10:40 am (40 more minutes): they have had all the wrong PINs a day allows, so letting them in can't help before then.",
      addressesSpent:
        "Phones without a key at 2 addresses can't log in until 10:40 am (40 more minutes): they have had all the wrong PINs a day allows, so letting them in can't help before then.",
      meeraSpent:
        "Meera Kulkarni's phones and kitchen screens can't log in until 10:10 am (10 more minutes): they have had all the wrong PINs a day allows, so letting them in can't help before then.",
      memberQr: 'To let one of their phones in now, scan the QR code in Waiter app with it.',
      buttons: ['Let phones without a key in', "Let Meera Kulkarni's phones in", 'Let phones with the QR code in'],
      band: 'Let phones in after wrong PINs',
      busy: 'Letting them in…',
      cancel: 'Cancel',
      cannotApprove: 'This PIN cannot approve. Ask a manager.',
    },
    mr: {
      qrAdvice: 'नवीन फोनना लॉग इन करण्यापूर्वी थांबावे लागू शकते: त्यांना वेटर ॲपमधील QR कोडने आत घ्या.',
      codesNote: 'QR कोड गुरु 12:00 AM पर्यंत एकाही फोनला आत येऊ देत नाही (आणखी 14 तास).',
      keylessNote: 'आधी लॉग इन न केलेले फोन 10:40 AM पर्यंत लॉग इन करू शकत नाहीत (आणखी 40 मिनिटे).',
      meeraNote: 'Meera Kulkarni यांचे फोन आणि किचन स्क्रीन 10:10 AM पर्यंत लॉग इन करू शकत नाहीत (आणखी 10 मिनिटे).',
      codesSpent:
        'QR कोड गुरु 12:00 AM पर्यंत एकाही फोनला आत येऊ देत नाही (आणखी 14 तास): एका दिवसात जितके चुकीचे PIN चालतात तितके सगळे त्याच्यावर टाकले गेले आहेत, म्हणून तोपर्यंत त्याने येणाऱ्या फोनना आत घेऊन उपयोग होणार नाही.',
      keylessSpent:
        'आधी लॉग इन न केलेले फोन 10:40 AM पर्यंत लॉग इन करू शकत नाहीत (आणखी 40 मिनिटे): एका दिवसात जितके चुकीचे PIN चालतात तितके सगळे त्यांनी टाकले आहेत, म्हणून तोपर्यंत त्यांना आत घेऊन उपयोग होणार नाही.',
      addressesSpent:
        '2 पत्त्यांवरचे आधी लॉग इन न केलेले फोन 10:40 AM पर्यंत लॉग इन करू शकत नाहीत (आणखी 40 मिनिटे): एका दिवसात जितके चुकीचे PIN चालतात तितके सगळे त्यांनी टाकले आहेत, म्हणून तोपर्यंत त्यांना आत घेऊन उपयोग होणार नाही.',
      meeraSpent:
        'Meera Kulkarni यांचे फोन आणि किचन स्क्रीन 10:10 AM पर्यंत लॉग इन करू शकत नाहीत (आणखी 10 मिनिटे): एका दिवसात जितके चुकीचे PIN चालतात तितके सगळे त्यांनी टाकले आहेत, म्हणून तोपर्यंत त्यांना आत घेऊन उपयोग होणार नाही.',
      memberQr: 'त्यांचा एखादा फोन आत्ता आत घेण्यासाठी, वेटर ॲपमधील QR कोड त्या फोनने स्कॅन करा.',
      buttons: ['आधी लॉग इन न केलेल्या फोनना आत घ्या', 'Meera Kulkarni यांच्या फोनना आत घ्या', 'QR कोडने येणाऱ्या फोनना आत घ्या'],
      band: 'चुकीच्या PIN नंतर फोनना आत घ्या',
      busy: 'आत घेत आहे…',
      cancel: marathi.Cancel,
      cannotApprove: 'This PIN cannot approve. Ask a manager.',
    },
  };
  let letIn: unknown[];
  let refreshed: number;
  let answerLetIn: () => unknown;

  async function typeKeys(keys: string[]) {
    for (const key of keys) await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { key })));
    await settle();
  }

  /** Signs in at the PIN screen with `pin`, as the counter does, and opens the alerts of `status`. */
  async function showTo(pin: string, status: HeaderStatus, language: 'en' | 'mr') {
    letIn = [];
    refreshed = 0;
    answerLetIn = () => null;
    stubCommands((command, args) => {
      const named = pins[String(args.pin)];
      switch (command) {
        case 'get_settings':
          return { printer_type: 'dialog', language };
        case 'login':
          return named ?? refusal('Wrong PIN.', 'refused');
        case 'verify_approver':
          if (!named) return refusal('Wrong PIN.', 'refused');
          return named.role === 'cashier' ? refusal('This PIN cannot approve. Ask a manager.', 'refused') : named;
        case 'let_in_devices':
          letIn.push(args);
          return answerLetIn();
        default:
          return null;
      }
    });
    await dom.render(
      <SessionProvider>
        <AlertsChip
          status={status}
          refresh={async () => {
            refreshed += 1;
          }}
        />
      </SessionProvider>,
    );
    await settle();
    await typeKeys([...pin, 'Enter']);
    await act(async () => chip()!.click());
    return getByRole(document.body, 'dialog', { name: /^(Alerts|सूचना)$/ });
  }

  const approvalBox = () => queryByRole(document.body, 'dialog', { name: /^(Manager approval|मॅनेजरची मंजुरी)$/ });
  const press = async (panel: HTMLElement, name: string) => {
    await act(async () => getByRole(panel, 'button', { name }).click());
    await settle();
  };

  for (const language of ['en', 'mr'] as const) {
    const said = words[language];
    it(`says until when each waits, and lets each in on a PIN typed at the press, the signed-in owner's too (${language})`, async () => {
      const panel = await showTo('1111', { ...guessing, pinLockouts: [codes, keyless, meera] }, language);
      expect(panel.textContent).not.toContain(said.qrAdvice);
      for (const note of [said.codesNote, said.keylessNote, said.meeraNote]) expect(panel.textContent).toContain(note);
      const buttons = [...panel.querySelectorAll('button')].map((button) => button.getAttribute('aria-label'));
      expect(buttons).toEqual(said.buttons);
      // The owner signed in here is asked too; a manager's PIN or her own, typed now, is what the command carries.
      const typed = ['3333', '1111', '1111'];
      for (const [i, name] of said.buttons.entries()) {
        await press(panel, name);
        expect(approvalBox()?.textContent).toContain(said.band);
        expect(letIn).toHaveLength(i);
        await typeKeys([...typed[i], 'Enter']);
        expect(approvalBox()).toBeNull();
      }
      expect(letIn).toEqual([
        { holder: 'keyless', staffId: null, approval: { userId: 1, approverPin: '3333' } },
        { holder: 'staff', staffId: 7, approval: { userId: 1, approverPin: '1111' } },
        { holder: 'codes', staffId: null, approval: { userId: 1, approverPin: '1111' } },
      ]);
      expect(refreshed).toBe(3);
    });

    it(`gives a cashier the button and the approval box, which takes only a PIN that may approve (${language})`, async () => {
      const panel = await showTo('2222', { ...guessing, pinGuessingAdmission: false, pinLockouts: [keyless] }, language);
      expect(panel.textContent).toContain(said.qrAdvice);
      expect(panel.textContent).toContain(said.keylessNote);
      await press(panel, said.buttons[0]);
      // Cancelled: nothing is sent, and the alert stays with its button.
      await act(async () => getByRole(approvalBox()!, 'button', { name: said.cancel }).click());
      await settle();
      expect(approvalBox()).toBeNull();
      expect(letIn).toEqual([]);
      expect(refreshed).toBe(0);

      await press(panel, said.buttons[0]);
      await typeKeys([...'2222', 'Enter']);
      expect(approvalBox()?.textContent).toContain(said.cannotApprove);
      expect(letIn).toEqual([]);
      // The command runs once the owner's PIN is typed; the button says so until it answers.
      let answered!: () => void;
      answerLetIn = () => new Promise((resolve) => (answered = () => resolve(null)));
      await typeKeys([...'1111', 'Enter']);
      expect(approvalBox()).toBeNull();
      const busy = getByRole(panel, 'button', { name: said.buttons[0] });
      expect([busy.textContent, busy.getAttribute('aria-busy'), (busy as HTMLButtonElement).disabled]).toEqual([said.busy, 'true', true]);
      await act(async () => answered());
      await settle();
      expect(letIn).toEqual([{ holder: 'keyless', staffId: null, approval: { userId: 4, approverPin: '1111' } }]);
      expect(refreshed).toBe(1);
    });

    // Nothing at the counter ends the wait of a holder whose day is spent: no button, and the note says until when.
    it(`says when nothing lets them in before a time, with no button (${language})`, async () => {
      const cases: { what: string; status: HeaderStatus; notes: string[]; qrAdvice: boolean; buttons: string[] }[] = [
        {
          what: 'phones without a key and a waiter, with the QR code letting phones in',
          status: { ...guessing, pinGuessingAdmission: false, pinLockouts: [{ ...keyless, letIn: false }, { ...meera, letIn: false }] },
          notes: [said.keylessSpent, `${said.meeraSpent} ${said.memberQr}`],
          qrAdvice: true,
          buttons: [],
        },
        {
          what: 'a waiter while the QR code lets no phone in either',
          status: { ...guessing, pinGuessingAdmission: true, pinLockouts: [codes, { ...meera, letIn: false }] },
          notes: [said.meeraSpent],
          qrAdvice: false,
          buttons: [said.buttons[2]],
        },
        {
          what: 'the QR code',
          status: { ...guessing, pinGuessingStaff: [], pinLockouts: [{ ...codes, letIn: false }] },
          notes: [said.codesSpent],
          qrAdvice: false,
          buttons: [],
        },
        {
          what: 'phones without a key at two addresses',
          status: { ...quiet, pinGuessing: true, manyWrongPins: true, pinLockouts: [{ ...keyless, addresses: 2, letIn: false }] },
          notes: [said.addressesSpent],
          qrAdvice: true,
          buttons: [],
        },
      ];
      for (const c of cases) {
        const panel = await showTo('1111', c.status, language);
        for (const note of c.notes) expect(panel.textContent, c.what).toContain(note);
        expect(panel.textContent.includes(said.qrAdvice), c.what).toBe(c.qrAdvice);
        expect(panel.textContent.includes(said.memberQr), c.what).toBe(c.notes.some((note) => note.includes(said.memberQr)));
        expect(
          [...panel.querySelectorAll('button')].map((button) => button.getAttribute('aria-label') ?? button.textContent),
          c.what,
        ).toEqual(c.buttons);
        await dom.unmount();
      }
    });
  }

  // Two members of one name, both waiting: each has an alert and a button of their own, which lets them alone in.
  it('lets in each of two members named alike by their own alert', async () => {
    const ravi4 = { ...meera, staffId: 4, name: 'Ravi' };
    const ravi12 = { ...meera, staffId: 12, name: 'Ravi' };
    const status: HeaderStatus = {
      ...quiet,
      pinGuessing: true,
      pinGuessingStaff: [
        { staffId: 4, name: 'Ravi' },
        { staffId: 12, name: 'Ravi' },
      ],
      pinLockouts: [ravi4, ravi12],
    };
    for (const [language, names] of [
      ['en', ["Let Ravi #4's phones in", "Let Ravi #12's phones in"]],
      ['mr', ['Ravi #4 यांच्या फोनना आत घ्या', 'Ravi #12 यांच्या फोनना आत घ्या']],
    ] as const) {
      const panel = await showTo('1111', status, language);
      expect([...panel.querySelectorAll('button')].map((button) => button.getAttribute('aria-label'))).toEqual(names);
      for (const name of [names[1], names[0]]) {
        await press(panel, name);
        await typeKeys([...'1111', 'Enter']);
      }
      expect(letIn.map((args) => (args as { staffId: number }).staffId)).toEqual([12, 4]);
      await dom.unmount();
    }
  });
});

// A KOT or bill the printer did not take stays in the alerts, long after its
// toast is gone, until it is printed or the cashier lets it go: the program
// keeps the list, so a reload and another counter window show the same.
describe('the header alerts of prints that failed', () => {
  const kot = makeKot({ id: 31, kotNo: 11, orderId: 12, tableName: '5', items: [{ name: 'Paneer Tikka', qty: 2, note: '', printerId: null }] });
  const settled = makeOrder({ id: 12, tableName: '5', billNo: 'LM0042', status: 'paid' });
  let program: ReturnType<typeof unprintedProgram>;
  let printerOn: boolean;
  let printed: string[];
  let calls: string[];

  function stubProgram(language: string) {
    stubCommands((command, args) => {
      calls.push(command);
      const listed = program.answer(command, args);
      if (listed !== undefined) return listed;
      switch (command) {
        case 'get_settings':
          return { printer_type: 'lan', printer_host: '10.0.0.5', language };
        case 'printer_ping':
          return true;
        case 'crud_list':
          return [];
        case 'get_order':
          return settled;
        case 'print_escpos': {
          if (!printerOn) return refusal('Bill printer (10.0.0.5:9100) did not answer.', 'refused');
          printed.push((args.lines as Array<{ text: string }>).map((line) => line.text).join('\n'));
          return null;
        }
        default:
          return null;
      }
    });
  }

  async function render() {
    await dom.render(
      <SessionContext.Provider value={testSession(cashier)}>
        <AlertsChip status={quiet} />
      </SessionContext.Provider>,
    );
    await settle();
  }

  /** A second counter window beside the one `dom` shows, on the same program. */
  async function otherWindow() {
    const container = document.createElement('div');
    document.body.append(container);
    const root = createRoot(container);
    await act(async () =>
      root.render(
        <ToastProvider>
          <SettingsProvider>
            <LanguageProvider>
              <UnprintedProvider>
                <SessionContext.Provider value={testSession(cashier)}>
                  <AlertsChip status={quiet} />
                </SessionContext.Provider>
              </UnprintedProvider>
            </LanguageProvider>
          </SettingsProvider>
        </ToastProvider>,
      ),
    );
    await settle();
    return {
      container,
      close: async () => {
        await act(async () => root.unmount());
        container.remove();
      },
    };
  }

  /** The KOT and the bill the program kept before the page started: as after a reload or a restart. */
  async function showKept(language = 'en') {
    printerOn = false;
    printed = [];
    calls = [];
    program = unprintedProgram((key) => (key === 'kot:31' ? kot : key === 'bill:12' ? settled : undefined));
    program.answer('keep_unprinted', { key: 'kot:31', lines: null });
    program.answer('keep_unprinted', { key: 'bill:12', lines: null });
    stubProgram(language);
    await render();
  }

  const panel = () => getByRole(document.body, 'dialog', { name: /^(Alerts|सूचना)$/ });
  const press = async (name: string) => {
    await act(async () => getByRole(panel(), 'button', { name }).click());
    await settle();
  };

  it('shows what the program kept, after a reload as before it', async () => {
    await showKept();
    expect(chip()?.textContent).toContain('2');
    await act(async () => chip()!.click());
    expect(panel().textContent).toContain('KOT #11 not printed');
    expect(panel().textContent).toContain('Bill LM0042 not printed');
    expect(panel().textContent).toContain('Table 5');

    await dom.unmount();
    await render();
    await act(async () => chip()!.click());
    expect(panel().textContent).toContain('KOT #11 not printed');
    expect(panel().textContent).toContain('Bill LM0042 not printed');
  });

  it('prints each once the printer answers, and lets it go when printed or dismissed', async () => {
    await showKept();
    await act(async () => chip()!.click());

    await press('Print KOT #11');
    expect(printed).toEqual([]);
    expect(panel().textContent).toContain('The bill printer still did not print it, or only part of it.');
    expect(maybeButton('Print KOT #11', panel())).not.toBeNull();
    expect(program.keys()).toEqual(['kot:31', 'bill:12']);

    printerOn = true;
    await press('Print KOT #11');
    expect(printed).toHaveLength(1);
    expect(printed[0]).toContain('KOT #11');
    // Its first paper, late: the kitchen is to make it, not set it aside as a copy.
    expect(printed[0]).toContain('** PRINTED LATE **');
    expect(printed[0]).not.toContain('REPRINT');
    expect(printed[0]).toContain('Paneer Tikka');
    expect(panel().textContent).not.toContain('KOT #11');

    await press('Dismiss Bill LM0042');
    expect(printed).toHaveLength(1);
    expect(program.keys()).toEqual([]);
    expect(chip()).toBeNull();
    // The program records what reached the kitchen's paper: the KOT printed, not the bill let go.
    expect(program.dropped()).toEqual([
      ['kot:31', true],
      ['bill:12', false],
    ]);
  });

  it('prints nothing while another window prints the same entry, and follows what other windows do', async () => {
    await showKept();
    await act(async () => chip()!.click());
    // Another window's press holds the KOT: this one's press prints nothing.
    program.answer('claim_unprinted', { key: 'kot:31' });
    printerOn = true;
    await press('Print KOT #11');
    expect(printed).toEqual([]);
    expect(calls.filter((command) => command === 'print_escpos')).toEqual([]);

    // That window printed it, and another dismissed the bill: this one is told and reads the list again.
    program.answer('drop_unprinted', { key: 'kot:31' });
    program.answer('drop_unprinted', { key: 'bill:12' });
    await act(async () => window.__lumvaroEvent!('unprinted-changed', null));
    await settle();
    expect(chip()).toBeNull();
  });

  it('prints a KOT as the kitchen wants it now, or nothing and says why while the cancel’s own ticket stays', async () => {
    const cancel = makeKot({ id: 32, kotNo: 12, orderId: 12, tableName: 'N3', cancelsOrder: true, items: [{ name: 'Paneer Tikka', qty: -2, note: '', printerId: null }] });
    for (const [language, said] of [
      ['en', 'KOT #11 was not printed: its order was cancelled.'],
      ['mr', 'KOT #11 छापली नाही: तिची ऑर्डर रद्द झाली आहे.'],
    ] as const) {
      printerOn = true;
      printed = [];
      calls = [];
      program = unprintedProgram(
        (key) => (key === 'kot:31' ? kot : key === 'kot:32' ? cancel : undefined),
        (key) => (key === 'kot:31' ? 'cancelled' : undefined),
      );
      program.answer('keep_unprinted', { key: 'kot:31', lines: null });
      program.answer('keep_unprinted', { key: 'kot:32', lines: null });
      stubProgram(language);
      await render();
      await act(async () => chip()!.click());
      await press(language === 'en' ? 'Print KOT #11' : 'KOT #11 छापा');
      expect(printed).toEqual([]);
      expect(document.querySelector('.toasts')?.textContent).toContain(said);
      expect(program.keys()).toEqual(['kot:32']);
      expect(maybeButton(language === 'en' ? 'Print KOT #11' : 'KOT #11 छापा', panel())).toBeNull();

      await press(language === 'en' ? 'Print KOT #12' : 'KOT #12 छापा');
      expect(printed).toHaveLength(1);
      expect(printed[0]).toContain('CANCEL Paneer Tikka');
      expect(printed[0]).toContain('Table N3');
      expect(program.keys()).toEqual([]);
      await dom.unmount();
    }
  });

  it('prints what the standing bills still hold of a KOT, where they sit now', async () => {
    const now = { ...kot, tableName: 'G2', items: [{ name: 'Paneer Tikka', qty: 1, note: '', printerId: null }] };
    printerOn = true;
    printed = [];
    calls = [];
    program = unprintedProgram(
      (key) => (key === 'kot:31' ? kot : undefined),
      () => now,
    );
    program.answer('keep_unprinted', { key: 'kot:31', lines: null });
    stubProgram('en');
    await render();
    await act(async () => chip()!.click());
    await press('Print KOT #11');
    expect(printed).toHaveLength(1);
    expect(printed[0]).toContain('Table G2');
    expect(printed[0]).toContain('  1  Paneer Tikka');
    expect(printed[0]).not.toContain('  2  Paneer Tikka');
  });

  it('says how many gave way to newer ones until the cashier has seen it', async () => {
    await showKept();
    program.setOverflow(3);
    await act(async () => window.__lumvaroEvent!('unprinted-changed', null));
    await settle();
    await act(async () => chip()!.click());
    await press('Dismiss 3 more not printed');
    expect(calls).toContain('dismiss_unprinted_overflow');
    expect(panel().textContent).not.toContain('3 more not printed');
  });

  // The window pressing Print is reloaded while the printer is being reached, and never says how the print went.
  // Once its hold runs out the program puts the KOT before the cashier, saying it may not have printed: the other
  // window shows it at once, the reloaded one when it opens; Dismiss (the kitchen has it) lets it go as printed.
  it('shows in every window, once its hold runs out, a print whose window was reloaded mid-print', async () => {
    const mayNotHave =
      'A counter window was printing this KOT and never said whether it printed (it was closed or reloaded, or the power went). Ask the kitchen whether they have it: print it if they do not, dismiss it if they do.';
    for (const language of ['en', 'mr'] as const) {
      const said = language === 'en' ? mayNotHave : marathi[mayNotHave];
      await showKept(language);
      printerOn = true;
      const printing = new Promise<null>(() => {});
      stubCommands((command, args) => {
        calls.push(command);
        // The printer is being reached when the window goes: it never answers.
        if (command === 'print_escpos') return printing;
        const listed = program.answer(command, args);
        if (listed !== undefined) return listed;
        if (command === 'get_settings') return { printer_type: 'lan', printer_host: '10.0.0.5', language };
        return command === 'get_order' ? settled : null;
      });
      const other = await otherWindow();
      await act(async () => chip()!.click());
      await act(async () => getByRole(panel(), 'button', { name: language === 'en' ? 'Print KOT #11' : 'KOT #11 छापा' }).click());
      await settle();
      expect(calls).toContain('print_escpos');
      await dom.unmount();

      program.holdsRunOut(mayNotHave);
      // The look that ended the hold tells every counter window.
      await act(async () => window.__lumvaroEvent!('unprinted-changed', null));
      await settle();
      await act(async () => maybeButton(new RegExp(`^(Alerts|${marathi.Alerts}):`), other.container)!.click());
      expect(panel().textContent).toContain(said);
      await other.close();

      await render();
      await act(async () => chip()!.click());
      expect(panel().textContent).toContain(said);
      await press(language === 'en' ? 'Dismiss KOT #11' : 'KOT #11 काढून टाका');
      expect(program.dropped()).toEqual([['kot:31', false]]);
      expect(program.keys()).toEqual(['bill:12']);
      await dom.unmount();
    }
  });

  it('speaks Marathi', async () => {
    await showKept('mr');
    await act(async () => chip()!.click());
    expect(panel().textContent).toContain('KOT #11: छपाई झाली नाही');
    expect(maybeButton('KOT #11 छापा', panel())).not.toBeNull();
    expect(maybeButton('बिल LM0042 काढून टाका', panel())).not.toBeNull();
  });
});

// The orders the upgrade could not tell the customer of stay in the owner's
// alerts, by bill number, until the owner dismisses each.
describe('the header alerts of orders whose customer is not certain', () => {
  const owner: User = { id: 1, name: 'Owner', role: 'owner', active: 1, permissions: '' };
  const ravi = { id: 1, name: 'Ravi Sharma', phone: '98200-11111/98200-22222 Sita Kulkarni, Flat-4B, Ba' };
  const sita = { id: 2, name: 'Sita Kulkarni', phone: '98200-11111/98200-22222 Sita Kulkarni, Flat-4B (2)' };
  let notices: Array<{ id: number; orderId: number; billNo: string | null; reason: string; customers: (typeof ravi)[] }>;
  let dismissed: unknown[];
  let mendWaits: string | null;

  // A backup of a minute ago: the owner's only alerts are these.
  const justBackedUp = (): HeaderStatus => {
    const d = new Date(Date.now() - 60_000);
    const two = (n: number) => String(n).padStart(2, '0');
    const at = `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}:00`;
    return { ...quiet, lastBackup: at };
  };

  async function showTo(user: User, language = 'en', withEvents = false, waits: string | null = null) {
    notices = [
      { id: 1, orderId: 5, billNo: 'LM/000140', reason: 'customer', customers: [ravi, sita] },
      { id: 2, orderId: 13, billNo: 'LM/000120', reason: 'points', customers: [ravi, sita] },
    ];
    dismissed = [];
    mendWaits = waits;
    // The start that held the mend back had no notices to give yet.
    if (waits) notices = [];
    stubCommands((command, args) => {
      switch (command) {
        case 'get_settings':
          return { printer_type: 'dialog', language };
        case 'list_customer_notices':
          return { entries: notices, more: 0, mendWaits };
        case 'dismiss_customer_notice':
          dismissed.push(args);
          notices = notices.filter((notice) => notice.id !== args.id);
          return true;
        default:
          return null;
      }
    });
    const alerts = <AlertsChip status={justBackedUp()} />;
    await dom.render(
      <SessionContext.Provider value={testSession(user)}>
        {withEvents ? <EventHubProvider>{alerts}</EventHubProvider> : alerts}
      </SessionContext.Provider>,
    );
    await settle();
  }

  it('names each order by its bill to the owner until dismissed, and to no cashier', async () => {
    await showTo(cashier);
    expect(chip()).toBeNull();

    await showTo(owner);
    expect(chip()?.title).toBe('Customer of bill LM/000140 not certain · Points on bill LM/000120 not certain');
    await act(async () => chip()!.click());
    const panel = getByRole(document.body, 'dialog', { name: 'Alerts' });
    expect(panel.textContent).toContain(`Filed under Ravi Sharma (${ravi.phone}); it may be of Sita Kulkarni (${sita.phone}).`);
    expect(panel.textContent).toContain(`Paid with the points of Ravi Sharma (${ravi.phone}); the order may be of Sita Kulkarni (${sita.phone}).`);
    await act(async () => getByRole(panel, 'button', { name: 'Dismiss Customer of bill LM/000140 not certain' }).click());
    await settle();
    expect(dismissed).toEqual([{ id: 1 }]);
    expect(chip()?.title).toBe('Points on bill LM/000120 not certain');
  });

  // The backup thread settles a notice once it finds the copy that upgrade
  // kept, and tells the windows to read their data again.
  it('drops a notice settled later as soon as the program says the data changed', async () => {
    await showTo(owner, 'en', true);
    expect(chip()?.title).toBe('Customer of bill LM/000140 not certain · Points on bill LM/000120 not certain');
    notices = notices.filter((notice) => notice.orderId !== 5);
    await act(async () => window.__lumvaroEvent!('data-changed', null));
    await settle();
    expect(chip()?.title).toBe('Points on bill LM/000120 not certain');
  });

  it('speaks Marathi', async () => {
    await showTo(owner, 'mr');
    expect(chip()?.title).toBe('बिल LM/000140 चा ग्राहक निश्चित नाही · बिल LM/000120 वरील पॉइंट्स निश्चित नाहीत');
  });

  // A start that could not keep its copy of the data first held the mend back: the owner is told what waits and
  // what to do, with nothing to dismiss; the start that mends takes it away.
  it('names the mend that waits, and why, to the owner and no cashier', async () => {
    const cases = [
      {
        waits: 'disk_full',
        language: 'en',
        title: 'Customer mix-up not mended yet',
        words: [
          'An earlier upgrade filed some bills under the wrong customer. Lumvaro mends them once it has kept a copy of its data first.',
          "The disk has no room for that copy: free some space on this computer's disk, then start Lumvaro again.",
        ],
      },
      {
        waits: 'no_copy',
        language: 'en',
        title: 'Customer mix-up not mended yet',
        words: ['That copy could not be made: start Lumvaro again, and if this stays, call Lumvaro support.'],
      },
    ];
    for (const c of cases) {
      await showTo(cashier, c.language, false, c.waits);
      expect(chip()).toBeNull();
      await showTo(owner, c.language, true, c.waits);
      expect(chip()?.title).toBe(c.title);
      await act(async () => chip()!.click());
      const panel = getByRole(document.body, 'dialog', { name: 'Alerts' });
      for (const words of c.words) expect(panel.textContent).toContain(words);
      expect(panel.querySelector('button')).toBeNull();
      // The start that mends gives the orders it could not tell instead.
      mendWaits = null;
      notices = [{ id: 1, orderId: 5, billNo: 'LM/000140', reason: 'customer', customers: [ravi, sita] }];
      await act(async () => window.__lumvaroEvent!('data-changed', null));
      await settle();
      expect(chip()?.title).toBe('Customer of bill LM/000140 not certain');
    }
  });

  it('names the mend that waits in Marathi', async () => {
    await showTo(owner, 'mr', false, 'disk_full');
    expect(chip()?.title).toBe('ग्राहकांची गल्लत अजून दुरुस्त झालेली नाही');
    await act(async () => chip()!.click());
    expect(getByRole(document.body, 'dialog', { name: marathi.Alerts }).textContent).toContain(
      'त्या प्रतीसाठी डिस्कवर जागा नाही: या संगणकाच्या डिस्कवर थोडी जागा मोकळी करा, मग Lumvaro पुन्हा सुरू करा.',
    );
  });
});
