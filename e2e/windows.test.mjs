// Two counter windows on one program, in Debian's Chromium: one settles,
// cancels or merges a bill the other has open with a dish it has not saved.
// The other window is never left on the closed bill: whichever way it saves or
// leaves, it goes where the cashier was going and names the dish not saved
// above every screen until the cashier dismisses it. A bill only changed in
// the first window stays a conflict in the second: refused, reloaded, never
// merged. A waiter's order settled in the first window opens from the
// second's inbox as paid, and nothing on it can be changed.
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import {
  assert,
  counterPage,
  fakePrinter,
  freePort,
  launchBrowser,
  orderInput,
  ownerPin,
  pageAddress,
  phoneClient,
  shots,
  startProgram,
  stepRunner,
} from './harness.mjs';

const kBiryani = 'Hyderabadi Dum Gosht Biryani with Mirchi Ka Salan & Raita';
const kHandi = 'Paneer Makhani Handi with Butter Garlic Naan Combo Meal';
const kChanged = 'This order was changed on another device. It has been reloaded: check it and save again.';
const kWaiterPin = '5791';

const billPrinter = await fakePrinter();
const lanPort = await freePort();
const program = await startProgram();
const call = (command, args) => program.call(command, args);
// An evening's till: a service charge, a bill printer, and settling goes straight back to the tables.
await call('save_settings', {
  settings: {
    service_charge_percent: '10',
    printer_type: 'lan',
    printer_host: '127.0.0.1',
    printer_port: String(billPrinter.port),
    whatsapp_bill: 'off',
    // The waiters' phones, on a port of this run's own.
    lan_enabled: '1',
    lan_port: String(lanPort),
  },
});
const owner = await call('login', { pin: ownerPin });
await call('save_user', { user: { name: 'Suresh', role: 'captain', active: true, permissions: '' }, pin: kWaiterPin, editorId: owner.id });
// Dishes named as a real menu names them; the biryani comes in two sizes.
const menu = new Map((await call('list_items')).map((item) => [item.name, item]));
await call('save_item', { item: { ...menu.get('Jeera Rice'), name: kBiryani } });
await call('save_item', { item: { ...menu.get('Paneer Butter Masala'), name: kHandi } });
const items = new Map((await call('list_items')).map((item) => [item.name, item]));
const tableIds = new Map((await call('table_status')).map((row) => [row.name, row.id]));

/** A running bill at a table with the evening's dishes and a 10 % discount, made through the bridge (a third window). */
async function eveningBill(table) {
  const input = orderInput(
    { tableId: tableIds.get(table), discountType: 'percent', discountValue: 10 },
    [
      [items.get(kHandi), 2, 'Less spicy, no onion or garlic'],
      [items.get('Butter Naan'), 4],
      [items.get(kBiryani), 1],
    ],
  );
  const full = items.get(kBiryani).variants.find((variant) => variant.name === 'Full');
  input.items[2] = { ...input.items[2], variantId: full.id, variantName: full.name, price: full.price };
  return call('save_order', { input });
}

/** Suresh's phone, signed in. */
const phoneCall = phoneClient(lanPort, kWaiterPin);

/** Another window settles the bill in cash. */
const settleInCash = (bill) => call('settle_order', { orderId: bill.id, payments: [{ mode: 'cash', amount: bill.total }], kind: 'paid', ncReason: '' });

const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('windows');

/** A counter window, logged in as the owner, with what its steps find by role and name. */
async function counterWindow() {
  const { page, pageErrors, typePin } = await counterPage(browser);
  const banner = page.getByRole('banner');
  const login = async () => {
    await page.getByText(/enter your PIN|तुमचा PIN टाका/).waitFor();
    await typePin(ownerPin);
    await banner.waitFor();
  };
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const tableTile = (name) => page.getByRole('button', { name: new RegExp(`^${escape(name)}(?!\\d)`) });
  const search = page.getByRole('textbox', { name: /^(Search the menu|मेनूमध्ये शोधा)$/ });
  const toasts = page.getByRole('status').and(page.locator('[aria-live="polite"]'));
  const w = {
    page,
    pageErrors,
    banner,
    toasts,
    search,
    login,
    onFloor: () => tableTile('T1').waitFor(),
    cartLine: (name) => page.getByRole('textbox', { name: new RegExp(escape(name)) }),
    notice: (table) => page.getByRole('region', { name: new RegExp(`^(Dishes not saved for Table ${table}|टेबल ${table}: पदार्थ सेव्ह झाले नाहीत)$`) }),
    async openTable(name) {
      await w.onFloor();
      await page.getByRole('button', { name: /^(Refresh|रिफ्रेश करा)$/ }).click();
      await tableTile(name).click();
      await search.waitFor();
      await page.getByRole('navigation', { name: /Menu categories|मेनूचे विभाग/ }).getByRole('button').first().waitFor();
    },
    async add(words) {
      await search.fill(words);
      await search.press('Enter');
    },
    async shoot(name) {
      await toasts.getByText(/./).first().waitFor({ state: 'detached', timeout: 8000 });
      await page.screenshot({ path: join(shots, name) });
    },
  };
  await page.goto(url);
  await login();
  await w.onFloor();
  return w;
}

/** The texts of a notice's dishes, as the cashier reads them off. */
const dishesIn = (notice) => notice.getByRole('listitem').allTextContents();

/** The program's answer to the next save of `w`'s cart: a refusal, and of which kind. */
const nextSave = (w) => w.page.waitForResponse((answer) => answer.url().endsWith('/ipc/save_order'));

let a;
let b;
try {
  a = await counterWindow();
  b = await counterWindow();
  setPage(b.page);
  let t6;

  await step('two windows on T6: B adds a Gulab Jamun without saving, A does Save & Settle, B presses Back to tables and is on the tables, the Gulab Jamun named', async () => {
    t6 = await eveningBill('T6');
    await a.openTable('T6');
    await b.openTable('T6');
    await b.add('gulab');
    await b.cartLine('Gulab Jamun').waitFor();

    await a.page.getByRole('button', { name: /^Save & Settle/ }).click();
    await a.toasts.getByText(/^Bill .+ settled$/).first().waitFor();
    await a.onFloor();

    const saved = nextSave(b);
    await b.page.getByRole('button', { name: 'Back to tables (cart is saved)' }).click();
    const answer = await saved;
    assert(answer.status() === 400 && answer.headers()['x-lumvaro-error-kind'] === 'conflict', `B's save is refused as a conflict: ${answer.status()} ${answer.headers()['x-lumvaro-error-kind']}`);
    await b.onFloor();
    const notice = b.notice('T6');
    await notice.waitFor();
    assert(JSON.stringify(await dishesIn(notice)) === JSON.stringify(['1 × Gulab Jamun']), `the dish not saved: ${await dishesIn(notice)}`);
    await notice.getByText('Table T6 was settled before these dishes were saved. Put them on a new bill.').waitFor();
    assert((await b.toasts.getByText(/already paid/).count()) === 0, 'never "Order is already paid."');
    assert((await b.search.count()) === 0, 'B left the bill');

    const stored = await call('get_order', { id: t6.id });
    assert(stored.status === 'paid', `A's settlement stands: ${stored.status}`);
    assert(!stored.items.some((line) => line.name === 'Gulab Jamun'), 'nothing of B written to the settled bill');
    // The window that settled has nothing it failed to save.
    assert((await a.notice('T6').count()) === 0, 'no notice in A');
    await b.shoot('windows-closed-elsewhere-floor-en.png');
    const problems = await accessibilityProblems(b.page);
    assert(problems === '', `the tables with the notice:\n${problems}`);
  });

  await step('the notice stays through a reload; the Gulab Jamun goes on a new bill for T6 beside it, and only then is it dismissed', async () => {
    await b.page.reload();
    await b.login();
    await b.onFloor();
    await b.notice('T6').waitFor();
    await b.openTable('T6');
    await b.add('gulab');
    await b.cartLine('Gulab Jamun').waitFor();
    // The banner takes room above the bill, and the cart's actions stay in view and full size.
    await b.shoot('windows-new-bill-with-notice-en.png');
    const settle = b.page.getByRole('button', { name: /^Save & Settle/ });
    const box = await settle.boundingBox();
    assert(box && box.y + box.height <= 820, `Save & Settle in view: ${JSON.stringify(box)}`);
    const dismiss = await b.page.getByRole('button', { name: 'Dismiss Dishes not saved for Table T6' }).boundingBox();
    assert(dismiss && dismiss.width >= 44 && dismiss.height >= 44, `Dismiss is a full tap target: ${JSON.stringify(dismiss)}`);
    await b.page.keyboard.press('F5');
    await b.onFloor();
    const fresh = (await call('table_status')).find((row) => row.name === 'T6');
    const bill = await call('get_order', { id: fresh.orderId });
    assert(bill.items.map((line) => `${line.name}×${line.qty}`).join() === 'Gulab Jamun×1', `the new bill: ${bill.items.map((line) => line.name)}`);

    await b.page.getByRole('button', { name: 'Dismiss Dishes not saved for Table T6' }).click();
    await b.notice('T6').waitFor({ state: 'detached' });
    await b.page.reload();
    await b.login();
    await b.onFloor();
    assert((await b.notice('T6').count()) === 0, 'dismissed for good');
  });

  // Each way out meets the bill closed in another window: Esc and the tabs leave
  // where the cashier was going, an action for the tables.
  const kWays = [
    {
      way: 'Esc',
      table: 'T7',
      close: settleInCash,
      go: () => b.page.keyboard.press('Escape'),
      landed: () => b.onFloor(),
      why: 'Table T7 was settled before these dishes were saved. Put them on a new bill.',
    },
    {
      way: 'the Tables tab',
      table: 'T8',
      close: async (bill) => call('merge_orders', { fromId: bill.id, intoId: (await eveningBill('T5')).id }),
      go: () => b.banner.getByRole('button', { name: 'Tables', exact: true }).click(),
      landed: () => b.onFloor(),
      why: 'Table T8 was merged into another bill before these dishes were saved. Add them to that bill.',
    },
    {
      way: 'the Orders tab',
      table: 'T4',
      close: (bill) => call('cancel_order', { orderId: bill.id, reason: 'Guests left' }),
      go: () => b.banner.getByRole('button', { name: 'Orders', exact: true }).click(),
      landed: () => b.page.getByRole('heading', { name: 'Orders' }).waitFor(),
      why: 'Table T4 was cancelled before these dishes were saved. Put them on a new bill.',
    },
    {
      way: 'KOT (F1)',
      table: 'T3',
      close: settleInCash,
      go: () => b.page.keyboard.press('F1'),
      landed: () => b.onFloor(),
      why: 'Table T3 was settled before these dishes were saved. Put them on a new bill.',
    },
  ];
  for (const { way, table, close, go, landed, why } of kWays) {
    await step(`${way} on ${table}, closed in another window, leaves it and names the dishes not saved`, async () => {
      const bill = await eveningBill(table);
      await b.openTable(table);
      await b.add('gulab');
      await b.cartLine('Gulab Jamun').waitFor();
      await close(bill);
      await b.search.focus();
      await go();
      await landed();
      const notice = b.notice(table);
      await notice.getByText(why).waitFor();
      assert(JSON.stringify(await dishesIn(notice)) === JSON.stringify(['1 × Gulab Jamun']), `${way}: ${await dishesIn(notice)}`);
      assert((await b.toasts.getByText(/^Order (#\d+ )?is already/).count()) === 0, `${way}: the program's refusal is not shown`);
      await b.page.getByRole('button', { name: `Dismiss Dishes not saved for Table ${table}` }).click();
      await notice.waitFor({ state: 'detached' });
      await b.banner.getByRole('button', { name: 'Tables', exact: true }).click();
      await b.onFloor();
    });
  }

  await step("Suresh's phone orders for T2, A settles it by UPI, B opens it from its inbox: paid by UPI, + and − change nothing, nothing is saved", async () => {
    const sent = await phoneCall(
      'POST',
      '/api/order',
      orderInput({ tableId: tableIds.get('T2') }, [
        [items.get('Dal Tadka'), 1],
        [items.get('Butter Naan'), 2, 'Well done'],
        [items.get('Sweet Lassi'), 1],
      ]),
    );
    const bell = b.banner.getByRole('button', { name: /^(Orders from waiter phones|वेटरच्या फोनवरून आलेल्या ऑर्डर्स)/ });
    // The entry has come when the bell counts it.
    await bell.getByText('1', { exact: true }).waitFor();
    await a.openTable('T2');
    await a.page.getByRole('radio', { name: 'UPI' }).check();
    await a.page.getByRole('button', { name: /^Save & Settle/ }).click();
    await a.toasts.getByText(/^Bill .+ settled$/).first().waitFor();
    await a.onFloor();
    const settled = await call('get_order', { id: sent.id });
    assert(settled.status === 'paid' && settled.paymentMode === 'upi', `A settled it by UPI: ${settled.status} ${settled.paymentMode}`);

    const saves = [];
    const onRequest = (request) => {
      if (/\/ipc\/(save_order|settle_order|print_bill|send_kot)$/.test(request.url())) saves.push(request.url());
    };
    b.page.on('request', onRequest);
    /**
     * B opens T2 from its inbox and finds it paid, in the page's language: by UPI, the one way checked, and no
     * way to choose another.
     */
    const openFromInbox = async ({ paid, modes, cash }) => {
      await bell.click();
      await b.page.getByRole('dialog', { name: /^(From waiter phones|वेटरच्या फोनवरून)$/ }).getByRole('button', { name: /T2/ }).click();
      await b.search.waitFor();
      await b.page.getByRole('complementary').getByText(paid, { exact: true }).waitFor();
      const choices = b.page.getByRole('radiogroup', { name: modes });
      assert(await choices.getByRole('radio', { name: 'UPI' }).isChecked(), 'UPI is checked');
      assert(!(await choices.getByRole('radio', { name: cash }).isChecked()), `${cash} is not checked`);
      assert((await choices.getByRole('radio', { checked: true }).count()) === 1, 'one way checked');
      for (const radio of await choices.getByRole('radio').all()) assert(await radio.isDisabled(), 'no way can be chosen');
    };
    try {
      await openFromInbox({ paid: 'Paid', modes: 'Payment mode', cash: 'Cash' });
      const bill = b.page.getByRole('complementary');
      const naans = b.cartLine('Butter Naan');
      const total = bill.getByText(/^₹/).last();
      const before = await total.textContent();
      for (const name of ['One more Butter Naan', 'One less Butter Naan', 'Remove Butter Naan', 'Note for Butter Naan']) {
        const control = bill.getByRole('button', { name });
        assert(await control.isDisabled(), `${name} is out of use`);
        await control.click({ force: true });
      }
      await naans.press('5');
      // The keys of the selected line, and a dish typed into the search.
      await b.search.press('+');
      await b.search.press('Delete');
      await b.search.fill('lassi');
      await b.search.press('Enter');
      assert((await naans.inputValue()) === '2', `still two naans: ${await naans.inputValue()}`);
      assert((await total.textContent()) === before, `the total stays ${before}: ${await total.textContent()}`);
      for (const name of [/^Save & Settle/, /^Print Bill/, /^Hold/, /^KOT F1/]) {
        assert(await b.page.getByRole('button', { name }).isDisabled(), `${name} is out of use`);
      }
      await b.search.fill('');
      await b.shoot('windows-settled-from-inbox-en.png');
      const problems = await accessibilityProblems(b.page);
      assert(problems === '', `the paid bill:\n${problems}`);

      await b.page.getByRole('button', { name: 'Back to tables (cart is saved)' }).click();
      await b.onFloor();
      assert((await b.toasts.getByText(/already paid/).count()) === 0, 'never "Order is already paid."');

      // The same bill in मराठी, for the screenshot.
      await b.banner.getByRole('button', { name: /Owner/ }).click();
      await b.page.getByRole('menu').getByRole('button', { name: 'मराठी' }).click();
      await b.banner.getByRole('button', { name: 'टेबल्स', exact: true }).waitFor();
      await openFromInbox({ paid: 'भरलेले', modes: 'पेमेंटची पद्धत', cash: 'रोख' });
      await b.shoot('windows-settled-from-inbox-mr.png');
      await b.page.getByRole('button', { name: 'टेबल्सकडे परत (कार्ट जतन राहते)' }).click();
      await b.banner.getByRole('button', { name: /Owner/ }).click();
      await b.page.getByRole('menu').getByRole('button', { name: 'English' }).click();
      await b.onFloor();
    } finally {
      b.page.off('request', onRequest);
    }
    assert(saves.length === 0, `B sent nothing to change the bill: ${saves}`);
    const after = await call('get_order', { id: sent.id });
    assert(after.status === 'paid' && after.revision === settled.revision, `the paid bill is as A left it: ${after.status} r${after.revision}`);
  });

  await step('a bill only changed in A stays a conflict in B: refused, reloaded with both dishes, never merged, then saved', async () => {
    const bill = await eveningBill('T2');
    await a.openTable('T2');
    await b.openTable('T2');
    await b.add('sweet lassi');
    await b.cartLine('Sweet Lassi').waitFor();
    await a.add('gulab');
    await a.cartLine('Gulab Jamun').waitFor();
    await a.page.keyboard.press('F5');
    await a.onFloor();

    const refused = nextSave(b);
    await b.page.keyboard.press('F5');
    const answer = await refused;
    assert(answer.status() === 400 && answer.headers()['x-lumvaro-error-kind'] === 'conflict', `a stale save is a conflict: ${answer.headers()['x-lumvaro-error-kind']}`);
    await b.toasts.getByText(kChanged).first().waitFor();
    await b.cartLine('Gulab Jamun').waitFor();
    await b.cartLine('Sweet Lassi').waitFor();
    assert((await b.search.count()) === 1, 'B stays on the bill');
    assert((await b.notice('T2').count()) === 0, 'nothing is lost: no notice');
    const stored = await call('get_order', { id: bill.id });
    assert(stored.items.some((line) => line.name === 'Gulab Jamun') && !stored.items.some((line) => line.name === 'Sweet Lassi'), 'only A saved');

    await b.page.keyboard.press('F5');
    await b.onFloor();
    const both = await call('get_order', { id: bill.id });
    assert(['Gulab Jamun', 'Sweet Lassi'].every((name) => both.items.some((line) => line.name === name)), 'both dishes saved once reloaded');
  });

  await step('in मराठी: B adds the long biryani (Half) and a Gulab Jamun, A settles, B goes back and reads both dishes', async () => {
    await b.banner.getByRole('button', { name: /Owner/ }).click();
    await b.page.getByRole('menu').getByRole('button', { name: 'मराठी' }).click();
    await b.banner.getByRole('button', { name: 'टेबल्स', exact: true }).waitFor();
    const bill = await eveningBill('T1');
    await a.openTable('T1');
    await b.openTable('T1');
    await b.add('hyderabadi');
    const picker = b.page.getByRole('dialog', { name: new RegExp(kBiryani.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')) });
    await picker.getByRole('button', { name: /Half/ }).click();
    await picker.waitFor({ state: 'detached' });
    await b.add('gulab');
    await b.cartLine('Gulab Jamun').waitFor();
    await a.page.getByRole('button', { name: /^Save & Settle/ }).click();
    await a.toasts.getByText(/^Bill .+ settled$/).first().waitFor();
    await b.page.getByRole('button', { name: 'टेबल्सकडे परत (कार्ट जतन राहते)' }).click();
    const notice = b.page.getByRole('region', { name: 'टेबल T1: पदार्थ सेव्ह झाले नाहीत' });
    await notice.waitFor();
    await notice.getByText('हे पदार्थ सेव्ह होण्यापूर्वीच टेबल T1 सेटल झाले. ते नव्या बिलावर टाका.').waitFor();
    const dishes = await dishesIn(notice);
    assert(JSON.stringify(dishes) === JSON.stringify([`1 × ${kBiryani} (Half)`, '1 × Gulab Jamun']), `both dishes: ${dishes}`);
    assert((await call('get_order', { id: bill.id })).status === 'paid', 'A settled it');
    await b.shoot('windows-closed-elsewhere-floor-mr.png');
    const problems = await accessibilityProblems(b.page);
    assert(problems === '', `the tables with the notice, in Marathi:\n${problems}`);
  });

  await step('no script errors in either window', async () => {
    const errors = [...a.pageErrors, ...b.pageErrors];
    assert(errors.length === 0, errors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
  await billPrinter.close();
}

process.exit(finish('windows'));
