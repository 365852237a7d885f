// The print dialog's copy of a bill in Debian's Chromium against the real
// program, with no bill printer set up: on 80 mm and on 58 mm paper every line
// of the receipt stays on one line of the paper and the column is no wider
// than the paper prints, so no amount falls onto a line of its own or off the
// edge.
import { join } from 'node:path';
import { assert, countPrints, counterPage, launchBrowser, orderInput, ownerPin, pageAddress, shots, startProgram, stepRunner, until } from './harness.mjs';

const program = await startProgram();
const { call } = program;
await call('save_settings', {
  settings: {
    printer_type: 'dialog',
    restaurant_name: 'Hotel Sahyadri',
    address: 'Shop 4, Laxmi Complex, Near Bus Stand, Karve Road, Kothrud, Pune 411038',
    phone: '020 2546 7788',
    gst_enabled: '1',
    gstin: '27AAPFU0939F1ZV',
    upi_id: 'sahyadri@upi',
    bill_footer: 'Thank you! Visit again.',
    whatsapp_bill: 'off',
  },
});
const itemsByName = new Map((await call('list_items')).map((item) => [item.name, item]));
const tableIds = new Map((await call('table_status')).map((row) => [row.name, row.id]));
// A dish name longer than its column and amounts as wide as theirs: the widest lines a bill has.
const platter = { ...itemsByName.get('Paneer Tikka'), name: 'Paneer Tikka Angara Family Platter' };
await call('save_item', { item: platter });
const lines = [
  [platter, 40],
  [itemsByName.get('Butter Naan'), 12],
  [itemsByName.get('Dal Tadka'), 3],
];

// The sizes of the two papers: characters a line and the width they print, in mm.
const kPapers = [
  { setting: '48', columns: 48, printsMm: 72, table: 'T1' },
  { setting: '32', columns: 32, printsMm: 48, table: 'T2' },
];

const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('receipt');

let page;
try {
  const opened = await counterPage(browser);
  ({ page } = opened);
  const { pageErrors, typePin } = opened;
  setPage(page);
  await countPrints(page);
  const banner = page.getByRole('banner');
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const tableTile = (name) => page.getByRole('button', { name: new RegExp(`^${escape(name)}(?!\\d)`) });

  /** Each text block of the print copy with the number of rows it takes on paper, and the column's width in mm. */
  const printedCopy = () =>
    page.evaluate(() => {
      const root = document.getElementById('print-root');
      const rows = (block) => {
        const range = document.createRange();
        range.selectNodeContents(block);
        return new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
      };
      return {
        widthMm: (root.getBoundingClientRect().width * 25.4) / 96,
        blocks: [...root.querySelectorAll('pre')].map((block) => ({ text: block.textContent, large: block.classList.contains('l'), rows: rows(block) })),
      };
    });

  for (const paper of kPapers) {
    await step(`a bill through the print dialog on ${paper.columns}-column paper: no line wraps, the column fits the paper`, async () => {
      await call('save_settings', { settings: { paper_width: paper.setting } });
      await call('save_order', { input: orderInput({ tableId: tableIds.get(paper.table) }, lines) });
      // Settings are read when the page starts.
      await page.goto(url);
      await page.getByText(/enter your PIN/).waitFor();
      await typePin(ownerPin);
      await banner.waitFor();
      await tableTile(paper.table).click();
      await page.getByRole('textbox', { name: /Quantity of Paneer Tikka Angara/ }).waitFor();
      await page.keyboard.press('F3');
      await until(async () => (await page.evaluate(() => window.__printed)) === 1, 'the print dialog');

      await page.emulateMedia({ media: 'print' });
      try {
        await page.evaluate(() => document.fonts.ready);
        const copy = await printedCopy();
        await page.screenshot({ path: join(shots, `receipt-${paper.columns}.png`), fullPage: true });
        const texts = copy.blocks.map((block) => block.text);
        for (const words of ['Hotel Sahyadri', 'TAX INVOICE', 'GRAND TOTAL', 'Paneer', 'Platter']) {
          assert(texts.some((text) => text.includes(words)), `the copy holds ${words}: ${texts.join(' | ')}`);
        }
        assert(copy.blocks.some((block) => block.large), 'the restaurant name is a large line');
        const widest = Math.max(...texts.map((text) => text.length));
        assert(widest === paper.columns, `the widest line fills the paper: ${widest} characters`);
        const wrapped = copy.blocks.filter((block) => block.rows !== 1).map((block) => `${JSON.stringify(block.text)} (${block.rows} rows)`);
        assert(wrapped.length === 0, `lines carried over:\n  ${wrapped.join('\n  ')}`);
        assert(copy.widthMm <= paper.printsMm + 0.1, `the column is ${copy.widthMm.toFixed(1)} mm on paper printing ${paper.printsMm} mm`);
      } finally {
        await page.emulateMedia({ media: 'screen' });
      }
    });
  }

  await step('the page had no script errors and nothing was refused by the policy', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
}

process.exit(finish('receipt'));
