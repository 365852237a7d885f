// The staff and reservations screens in Debian's Chromium against the real
// program: a cashier added with a PIN sees only what the role allows, a shift
// checked in and out (the toast says what the program did), and a table booked
// for today and seated straight into billing.
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, counterPage, launchBrowser, ownerPin, pageAddress, shots, screenSmallTapTargets, startProgram, stepRunner } from './harness.mjs';

const program = await startProgram();
const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('staff');

try {
  const { page, pageErrors, typePin } = await counterPage(browser);
  setPage(page);
  const header = page.getByRole('banner');
  const dialog = (name) => page.getByRole('dialog', { name });
  const card = (name) => page.getByRole('region', { name, exact: true });
  const days = page.getByRole('group', { name: /^(Day|दिवस)$/ });
  const toasts = page.getByRole('status').and(page.locator('[aria-live="polite"]'));
  const toast = (words) => toasts.getByText(words).first().waitFor();
  const login = async (pin) => {
    await page.getByText(/enter your PIN|तुमचा PIN टाका/).waitFor();
    await typePin(pin);
    await header.waitFor();
  };
  // "More" reads as the screen shown when that screen is one of its entries.
  const moreButton = (lang = 'en') =>
    header.getByRole('button', { name: lang === 'en' ? /^(More|Staff|Reservations)$/ : /^(अधिक|कर्मचारी|आरक्षण)$/ });
  const open = async (entry, heading, lang = 'en') => {
    await moreButton(lang).click();
    await page.getByRole('menuitem', { name: entry, exact: true }).click();
    await page.getByRole('heading', { name: heading, level: 1 }).waitFor();
  };
  const noProblems = async (where) => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', `${where}: ${problems}`);
  };
  const moreEntries = async () => {
    await moreButton().click();
    const names = await page.getByRole('menuitem').allInnerTexts();
    await page.keyboard.press('Escape');
    return names.map((name) => name.trim());
  };

  await step('the owner opens Staff from the More menu and sees himself', async () => {
    await page.goto(url);
    await login(ownerPin);
    await open('Staff', 'Staff');
    await card('Owner').waitFor();
    assert((await card('Owner').getByRole('button', { name: /permissions/ }).count()) === 0, "the owner's card has no permissions button");
  });

  await step('a cashier is added with a PIN; a three-digit PIN cannot be saved', async () => {
    await page.keyboard.press('Alt+KeyN');
    const box = dialog('New staff member');
    await box.waitFor();
    assert(await box.getByRole('textbox', { name: 'Name' }).evaluate((el) => el === document.activeElement), 'the name has the focus');
    await box.getByRole('textbox', { name: 'Name' }).fill('  Ravi ');
    assert((await box.getByRole('combobox', { name: 'Role' }).inputValue()) === 'cashier', 'a new person starts as a cashier');
    await box.getByText('Cashier defaults').waitFor();
    const pin = box.getByRole('textbox', { name: /^PIN/ });
    await pin.fill('567');
    assert(await box.getByRole('button', { name: 'Save' }).isDisabled(), 'three digits are refused');
    await pin.fill('5678');
    await page.screenshot({ path: join(shots, 'staff-new-en.png') });
    await noProblems('the new staff dialog');
    await box.getByRole('button', { name: 'Save' }).click();
    await box.waitFor({ state: 'detached' });
    await toast('Staff saved');
    await card('Ravi').getByText('Cashier', { exact: true }).waitFor();
  });

  await step("the permission editor: presets, Custom, and a role change back to the role's defaults", async () => {
    await card('Ravi').getByRole('button', { name: 'Edit permissions' }).click();
    const box = dialog('Edit Ravi');
    await box.getByRole('button', { name: 'No settings', pressed: true }).waitFor();
    await box.getByRole('button', { name: 'Day-to-day running' }).click();
    await box.getByRole('button', { name: 'Day-to-day running', pressed: true }).waitFor();
    await box.getByText('5 changed from Cashier defaults').waitFor();
    await box.getByRole('checkbox', { name: 'Security' }).check();
    await box.getByText('Custom', { exact: true }).waitFor();
    await page.screenshot({ path: join(shots, 'staff-permissions-en.png') });
    await box.getByRole('combobox', { name: 'Role' }).selectOption('manager');
    await box.getByText('Manager defaults').waitFor();
    await box.getByRole('combobox', { name: 'Role' }).selectOption('cashier');
    await box.getByText('Cashier defaults').waitFor();
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached' });
  });

  await step('check in and out: the toast says what the program did, also when the card was behind', async () => {
    const ravi = card('Ravi');
    await ravi.getByRole('button', { name: 'Check in' }).click();
    await toast('Ravi checked in');
    await ravi.getByText('On duty').waitFor();
    await ravi.getByRole('button', { name: 'Check out' }).click();
    await toast('Ravi checked out');
    await ravi.getByRole('button', { name: 'Check in' }).waitFor();
    // A shift opened elsewhere (a second counter) while this card still says "Check in".
    const users = await program.call('list_users');
    const id = users.find((u) => u.name === 'Ravi').id;
    assert((await program.call('check_in_out', { userId: id })) === 'in', 'the shift opened behind the page');
    await ravi.getByRole('button', { name: 'Check in' }).click();
    await toast('Ravi checked out');
    await ravi.getByRole('button', { name: 'Check in' }).waitFor();
    await page.getByRole('tab', { name: 'Attendance' }).click();
    const rows = page.getByRole('row').filter({ hasText: 'Ravi' });
    await rows.first().waitFor();
    assert((await rows.count()) === 2, 'two shifts listed');
    await page.screenshot({ path: join(shots, 'staff-attendance-en.png'), fullPage: true });
    await noProblems('the attendance tab');
    await page.getByRole('tab', { name: 'Staff & roles' }).click();
    await page.screenshot({ path: join(shots, 'staff-en.png'), fullPage: true });
    await noProblems('the staff tab');
  });

  await step('a table is booked for today and seated: billing opens for that table', async () => {
    await open('Reservations', 'Reservations');
    await days.getByRole('button', { name: 'Today', pressed: true }).waitFor();
    await page.getByText('No reservations for this day').waitFor();
    await page.keyboard.press('Alt+KeyN');
    const box = dialog('New reservation');
    await box.getByRole('textbox', { name: 'Guest name' }).fill('Mehta');
    await box.getByRole('textbox', { name: 'Mobile' }).fill('98 220-12345');
    assert((await box.getByRole('textbox', { name: 'Mobile' }).inputValue()) === '9822012345', 'the phone keeps digits only');
    await box.getByRole('spinbutton', { name: 'Guests' }).fill('4');
    await box.getByRole('combobox', { name: 'Table' }).selectOption({ label: 'T1 (4 seats)' });
    await box.getByRole('textbox', { name: 'Note' }).fill('Birthday');
    await page.screenshot({ path: join(shots, 'reservations-new-en.png') });
    await noProblems('the reservation dialog');
    await box.getByRole('button', { name: 'Save' }).click();
    await box.waitFor({ state: 'detached' });
    await toast('Reservation saved');
    const booking = card('Mehta');
    await booking.getByText('20:00').waitFor();
    await booking.getByText('Booked').waitFor();
    await booking.getByText('4 guests').waitFor();
    await page.screenshot({ path: join(shots, 'reservations-en.png'), fullPage: true });
    await noProblems('the reservations screen');
    await booking.getByRole('button', { name: 'Seat now' }).click();
    await page.getByText('Table T1', { exact: true }).waitFor();
    const [row] = await program.call('crud_list', { table: 'reservations', from: null, to: null });
    assert(row.status === 'seated', `the booking is seated (${row.status})`);
  });

  await step('a booking saved for another day takes the screen to that day; a no-show shows no buttons', async () => {
    await open('Reservations', 'Reservations');
    await page.getByRole('button', { name: 'New reservation' }).click();
    const box = dialog('New reservation');
    await box.getByRole('textbox', { name: 'Guest name' }).fill('Kulkarni');
    const tomorrow = await page.evaluate(() => {
      const d = new Date();
      d.setDate(d.getDate() + 1);
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    });
    await box.getByLabel('Date').fill(tomorrow);
    await box.getByRole('button', { name: 'Save' }).click();
    await box.waitFor({ state: 'detached' });
    await days.getByRole('button', { name: 'Tomorrow', pressed: true }).waitFor();
    const booking = card('Kulkarni');
    await booking.getByText('No table').waitFor();
    await booking.getByRole('button', { name: 'No-show' }).click();
    await booking.getByRole('button', { name: 'Seat now' }).waitFor({ state: 'detached' });
    await booking.getByText('No-show', { exact: true }).waitFor();
    assert((await booking.getByRole('button', { name: /Seat now|Cancel reservation/ }).count()) === 0, 'a no-show card has no buttons');
  });

  await step('the cashier logs in and sees only what the role allows', async () => {
    await page.keyboard.press('Control+L');
    await login('5678');
    await header.getByText('Ravi').first().waitFor();
    const more = await moreEntries();
    for (const entry of ['Staff', 'Menu', 'Inventory', 'Table Setup', 'Settings']) assert(!more.includes(entry), `a cashier has no ${entry}: ${more}`);
    assert(more.includes('Reservations'), `a cashier has Reservations: ${more}`);
    assert((await header.getByRole('button', { name: 'Reports' }).count()) === 0, 'a cashier has no Reports');
  });

  await step('in Marathi, both screens and the staff dialog read in Marathi', async () => {
    await page.keyboard.press('Control+L');
    await login(ownerPin);
    await header.getByRole('button', { name: /Owner/ }).click();
    await page.getByRole('menu').getByRole('button', { name: 'मराठी' }).click();
    await moreButton('mr').waitFor();
    await open('कर्मचारी', 'कर्मचारी', 'mr');
    await card('Ravi').getByText('कॅशियर', { exact: true }).waitFor();
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, 'staff-mr.png'), fullPage: true });
    await card('Ravi').getByRole('button', { name: 'परवानग्या बदला' }).click();
    await dialog('Ravi बदला').getByText('कॅशियर च्या मूळ परवानग्या').waitFor();
    await page.screenshot({ path: join(shots, 'staff-permissions-mr.png') });
    await noProblems('the staff dialog in Marathi');
    await page.keyboard.press('Escape');
    await page.getByRole('tab', { name: 'हजेरी' }).click();
    await page.screenshot({ path: join(shots, 'staff-attendance-mr.png'), fullPage: true });
    await open('आरक्षण', 'आरक्षण', 'mr');
    await days.getByRole('button', { name: 'उद्या' }).click();
    await card('Kulkarni').getByText('आले नाहीत').waitFor();
    await page.screenshot({ path: join(shots, 'reservations-mr.png'), fullPage: true });
    await page.getByRole('button', { name: 'नवे आरक्षण' }).click();
    await dialog('नवे आरक्षण').getByRole('textbox', { name: 'पाहुण्यांचे नाव' }).waitFor();
    await page.screenshot({ path: join(shots, 'reservations-new-mr.png') });
    await page.keyboard.press('Escape');
    await page.setViewportSize({ width: 360, height: 740 });
    await page.waitForTimeout(150);
    await page.screenshot({ path: join(shots, 'reservations-phone-mr.png'), fullPage: true });
    // The screen's own controls; the header's are the shell's.
    const small = await screenSmallTapTargets(page);
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
    await noProblems('reservations in Marathi on a phone');
  });

  await step('no script errors', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
}

process.exit(finish('staff'));
