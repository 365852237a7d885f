// The QR menu in Debian's Chromium against the real program and the stand-in
// online service: switched on in Settings, the stand-in holds the menu; a price
// changed on the menu screen goes online through the prompt; the table card is
// laid out for the print dialog; switched off, the menu is withdrawn, and
// switched on again it comes back at the same address.
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, countPrints, counterPage, launchBrowser, ownerPin, pageAddress, shots, smallTapTargets, startProgram, stepRunner, until } from './harness.mjs';
import { startStandIn } from './service/stand-in.mjs';

const kAccountKey = 'green-leaf-7731-secret';
const kName = 'Shree Green Leaf Family Dhaba';
const service = await startStandIn({ port: 8788 });
const program = await startProgram();
const { call } = program;
await call('save_settings', {
  settings: {
    restaurant_name: kName,
    service_url: 'http://localhost:8788/',
    account_key: kAccountKey,
    telemetry_enabled: '0',
    menu_about: 'Home-style Maharashtrian thali since 1998',
  },
});
const [item] = await call('list_items');
const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('qrmenu');
const menuAddress = service.menuAddressOf(kAccountKey);

/** The price of `name` in the menu the stand-in holds. */
function publishedPrice(name) {
  const menu = service.menuOf(kAccountKey)?.menu;
  const found = menu?.categories.flatMap((c) => c.items).find((i) => i.name === name);
  return found?.price;
}


let page;
try {
  const opened = await counterPage(browser);
  ({ page } = opened);
  const { pageErrors, typePin } = opened;
  setPage(page);
  await countPrints(page);
  const header = page.getByRole('banner');
  const toasts = page.getByRole('status').and(page.locator('[aria-live="polite"]'));
  const toast = (words) => toasts.getByText(words).first().waitFor();
  const shoot = async (name, fullPage = false) => {
    await toasts.getByText(/./).first().waitFor({ state: 'detached', timeout: 8000 });
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, name), fullPage });
  };
  const noProblems = async (where) => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', `${where}:\n${problems}`);
    // The tab's own controls: the screen's title bar and tab row are the settings screen's.
    const small = await smallTapTargets(page, 44, { outside: 'header.header, .page-title, .tabs' });
    assert(small.length === 0, `${where}: small tap targets: ${small.join(', ')}`);
  };
  const logIn = async () => {
    await page.goto(url);
    await page.getByText(/PIN/).first().waitFor();
    await typePin(ownerPin);
    await header.waitFor();
  };
  // The "More" button takes the name of the page it shows: go to the floor first.
  const open = async (more, name) => {
    await header.getByRole('button', { name: more === 'More' ? 'Tables' : 'टेबल्स' }).click();
    await header.getByRole('button', { name: more }).click();
    await page.getByRole('menuitem', { name }).click();
  };
  const menuSwitch = (name = 'QR menu') => page.getByRole('switch', { name });
  const printCard = async (button, file) => {
    const before = await page.evaluate(() => window.__printed);
    await page.getByRole('button', { name: button }).click();
    await until(async () => (await page.evaluate(() => window.__printed)) === before + 1, 'the print dialog');
    const card = await page.evaluate(() => {
      const root = document.getElementById('print-root');
      const qr = root.querySelector('img.menu-card-qr');
      return {
        sheet: root.className,
        name: root.querySelector('.menu-card-name')?.textContent,
        size: root.querySelector('.menu-card-name')?.style.fontSize,
        address: root.querySelector('.menu-card-url')?.textContent,
        qr: qr?.complete && qr.naturalWidth,
      };
    });
    assert(card.sheet === 'sheet', `print-root class ${card.sheet}`);
    assert(card.name === kName && card.size === '17pt', `card name ${JSON.stringify(card)}`);
    assert(card.address === menuAddress, `card address ${card.address}`);
    assert(card.qr === 800, `QR picture ${card.qr}`);
    await page.emulateMedia({ media: 'print' });
    await page.screenshot({ path: join(shots, file), fullPage: true });
    await page.emulateMedia({ media: 'screen' });
  };

  await step('switched on in Settings → QR menu, the stand-in holds the menu and the tab shows its address', async () => {
    await logIn();
    await open('More', 'Settings');
    await page.getByRole('tab', { name: 'QR menu' }).click();
    await menuSwitch().waitFor();
    assert((await menuSwitch().getAttribute('aria-checked')) === 'false', 'the QR menu starts off');
    await menuSwitch().click();
    await toast('QR menu is online');
    await page.getByText(menuAddress, { exact: true }).waitFor();
    await page.getByRole('img', { name: 'QR code of the menu' }).waitFor();
    const held = service.menuOf(kAccountKey);
    assert(held?.online && held.menu.info.name === kName, `held ${JSON.stringify(held?.menu.info)}`);
    assert(held.menu.info.about === 'Home-style Maharashtrian thali since 1998', 'the about line is published');
    assert(publishedPrice(item.name) === item.price, `published price ${publishedPrice(item.name)}`);
    const stored = await call('get_settings');
    assert(stored.menu_url === menuAddress && stored.menu_hash && stored.menu_published_at && stored.menu_error === '', 'publication stored');
    await shoot('qrmenu-tab-en.png', true);
    await noProblems('the QR menu tab');
  });

  await step('the table card is laid out in the print container and the print dialog opens', async () => {
    await printCard('Print table card', 'qrmenu-card-en.png');
  });

  await step('a price changed on the menu screen goes online through the prompt', async () => {
    const before = service.menuOf(kAccountKey).publications;
    await open('More', 'Menu');
    await page.getByRole('heading', { name: 'Menu', level: 1 }).waitFor();
    await page.getByRole('button', { name: `Edit ${item.name}` }).click();
    const box = page.getByRole('dialog', { name: 'Edit item' });
    const newPrice = item.price / 100 + 15;
    await box.getByRole('spinbutton', { name: 'Price (₹)' }).fill(String(newPrice));
    await box.getByRole('button', { name: 'Save' }).click();
    await box.waitFor({ state: 'detached' });
    const prompt = page.getByRole('dialog', { name: 'Update the QR menu too?' });
    await prompt.waitFor();
    // After the shot, which waits for the toasts: a toast fading in fails the contrast check.
    await shoot('qrmenu-prompt-en.png');
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    await prompt.getByRole('button', { name: 'Update QR menu' }).click();
    await toast('QR menu updated');
    await prompt.waitFor({ state: 'detached' });
    assert(service.menuOf(kAccountKey).publications === before + 1, 'published once more');
    assert(publishedPrice(item.name) === newPrice * 100, `published price ${publishedPrice(item.name)}`);
    assert((await page.locator('.menu-qr-banner').count()) === 0, 'no banner once published');
  });

  await step('switched off, the menu is withdrawn and its address kept', async () => {
    await open('More', 'Settings');
    await page.getByRole('tab', { name: 'QR menu' }).click();
    await menuSwitch().click();
    await toast('QR menu is offline');
    assert(service.requestsTo('/api/menu/unpublish').length === 1, 'one unpublish');
    assert(service.menuOf(kAccountKey).online === false, 'still online at the stand-in');
    const stored = await call('get_settings');
    assert(stored.menu_enabled === '0' && stored.menu_url === menuAddress, `stored ${stored.menu_enabled} ${stored.menu_url}`);
  });

  await step('the account key travels only as the identity of each request, never inside what is sent', async () => {
    const menuRequests = service.requests.filter((request) => request.path.startsWith('/api/menu/'));
    assert(menuRequests.length >= 3, `${menuRequests.length} menu requests`);
    // Cloud backups go as encrypted bytes with the key in a header; the rest are JSON.
    for (const request of service.requests.filter((r) => r.headers['content-type'] === 'application/json')) {
      const { key, ...rest } = JSON.parse(request.body.toString('utf8') || '{}');
      if (request.path.startsWith('/api/menu/')) assert(key === kAccountKey, `${request.path} without the key`);
      assert(!JSON.stringify(rest).includes(kAccountKey), `key inside the body of ${request.path}`);
    }
    assert(!(await page.locator('body').textContent()).includes(kAccountKey), 'the key is shown');
  });

  await step('in Marathi, switched on again, the menu comes back at the same address and the card prints', async () => {
    await call('save_settings', { settings: { language: 'mr' } });
    await logIn();
    await open('अधिक', 'सेटिंग्ज');
    await page.getByRole('tab', { name: 'QR मेनू' }).click();
    await menuSwitch('QR मेनू').click();
    await toast('QR मेनू ऑनलाइन आहे');
    await page.getByText(menuAddress, { exact: true }).waitFor();
    assert(service.menuOf(kAccountKey).online, 'back online');
    await shoot('qrmenu-tab-mr.png', true);
    await noProblems('the QR menu tab in Marathi');
    await printCard('टेबल कार्ड छापा', 'qrmenu-card-mr.png');
  });

  await step('in Marathi, after "Later" the menu screen keeps only the banner', async () => {
    await open('अधिक', 'मेनू');
    await page.getByRole('switch', { name: new RegExp(item.name) }).click();
    const prompt = page.getByRole('dialog', { name: 'QR मेनूही अपडेट करायचा?' });
    await prompt.getByRole('button', { name: 'नंतर' }).click();
    await prompt.waitFor({ state: 'detached' });
    const banner = page.getByText('QR मेनूमधले बदल अजून प्रकाशित झालेले नाहीत. ग्राहकांना अजून जुनाच मेनू दिसतो.');
    await banner.waitFor();
    // Another item this time: switching the first one back would make the menu match the published one.
    await page.locator('tbody').getByRole('switch').nth(1).click();
    await page.waitForTimeout(500);
    assert((await prompt.count()) === 0, 'the prompt came back after "Later"');
    await banner.waitFor();
    await shoot('qrmenu-banner-mr.png');
    await noProblems('the menu screen with the banner');
  });

  await step('no script errors', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
  await service.close();
}

process.exit(finish('qrmenu'));
