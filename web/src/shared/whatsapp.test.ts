import { afterEach, describe, expect, it, vi } from 'vitest';
import { shellOpener } from './bridge';
import { makeOrder, makeOrderLine } from './fixtures';
import { billMessage, chatLink, chatModeOf, openWhatsApp, whatsappNumber, whatsappNumberProblem } from './whatsapp';

describe('whatsappNumber', () => {
  it.each([
    ['98765 43210', '919876543210'],
    ['09876543210', '919876543210'],
    ['+91 98765 43210', '919876543210'],
    ['+44 7911 123456', '447911123456'],
    ['987654321', null],
    ['', null],
    ['1234567890123456', null],
    ['phone: 98765-43210', '919876543210'],
  ])('%j → %j', (phone, want) => {
    expect(whatsappNumber(phone)).toBe(want);
  });
});

describe('whatsappNumberProblem', () => {
  const short = 'A WhatsApp number has 10 digits, or 11 to 15 with the country code.';
  it.each([
    ['', "Type the customer's WhatsApp number."],
    ['+ ', "Type the customer's WhatsApp number."],
    ['98765', short],
    ['987654321', short],
    ['1234567890123456', short],
    ['98765 43210', null],
    ['09876543210', null],
    ['+44 7911 123456', null],
  ])('%j → %j', (phone, want) => {
    expect(whatsappNumberProblem(phone)).toBe(want);
  });
});

describe('chatLink', () => {
  const query = (link: string) => new URL(link).searchParams;

  it.each([
    ['plain', 'Hello', 'Hello'],
    ['an ampersand and a second phone key cannot change the number', 'Hi & welcome&phone=1111111111', 'Hi & welcome&phone=1111111111'],
    ['a hash cannot cut the text', 'Table #5\nTotal', 'Table #5\nTotal'],
    ['Devanagari and a plus sign', 'पनीर + नान', 'पनीर + नान'],
  ])('%s', (_, text, want) => {
    const params = query(chatLink('919876543210', text, 'web'));
    expect(params.getAll('phone')).toEqual(['919876543210']);
    expect(params.get('text')).toBe(want);
    expect([...params.keys()]).toEqual(['phone', 'text']);
  });

  it('opens WhatsApp Web or the app by the setting', () => {
    expect(chatLink('919876543210', 'x', chatModeOf('web'))).toBe('https://web.whatsapp.com/send?phone=919876543210&text=x');
    expect(chatLink('919876543210', 'x', chatModeOf('app'))).toMatch(/^https:\/\/api\.whatsapp\.com\/send\?phone=919876543210&text=x$/);
    expect(chatModeOf(undefined)).toBe('web');
    expect(chatModeOf('App')).toBe('web');
  });
});

describe('openWhatsApp', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('hands the chat address to the link opener in the chosen mode', async () => {
    const open = vi.spyOn(shellOpener, 'openUrl').mockResolvedValue(null);
    await openWhatsApp({ whatsapp_open: 'app' }, '98765 43210', 'Bill 7');
    expect(open).toHaveBeenCalledWith('https://api.whatsapp.com/send?phone=919876543210&text=Bill%207');
  });

  it('refuses a number WhatsApp cannot address and opens nothing', async () => {
    const open = vi.spyOn(shellOpener, 'openUrl').mockResolvedValue(null);
    await expect(openWhatsApp({}, '12345', 'x')).rejects.toThrow('Enter a valid mobile number first.');
    expect(open).not.toHaveBeenCalled();
  });
});

describe('billMessage', () => {
  const settled = makeOrder({
    billNo: 'LM-0042',
    status: 'paid',
    settledAt: '2025-01-10 21:15:42',
    subtotal: 52000,
    discountAmount: 5200,
    taxAmount: 2340,
    total: 49100,
    tip: 2000,
    items: [
      makeOrderLine({ name: 'Paneer Tikka', qty: 2, price: 18000, addons: [{ name: 'Cheese', price: 2000 }] }),
      makeOrderLine({ id: 2, name: 'Lassi', variantName: 'Large', qty: 1, price: 12000 }),
      makeOrderLine({ id: 3, name: 'Soup', qty: 0, price: 9000 }),
    ],
    payments: [
      { mode: 'cash', amount: 46100 },
      { mode: 'loyalty', amount: 3000 },
    ],
    loyaltyEarned: 4,
    loyaltyBalance: 20,
  });

  it('writes the bill as text: lines with a quantity, the total with the tip, points and the footer', () => {
    const text = billMessage(settled, { restaurant_name: 'Hotel Sai', review_url: ' https://g.page/sai ' }, '', true);
    expect(text).toBe(
      [
        '*Hotel Sai*',
        'Bill LM-0042 · 2025-01-10 21:15',
        '',
        '2 x Paneer Tikka — ₹400.00',
        '1 x Lassi (Large) — ₹120.00',
        '',
        'Discount: -₹52.00',
        'GST: ₹23.40',
        '*Total: ₹511.00*',
        'Paid with points: ₹30.00',
        '★ You earned 4 points · Balance 20',
        '',
        'Thank you! Visit again.',
        'Loved the food? Rate us: https://g.page/sai',
        '',
        '_Bill sent with Lumvaro billing_',
      ].join('\n'),
    );
  });

  it('names an unbilled order by its number and the restaurant by the program when unnamed', () => {
    const text = billMessage(makeOrder({ id: 31, createdAt: '2025-01-10 19:00:00', total: 10000 }), { bill_footer: 'Come again' }, '', false);
    expect(text.split('\n').slice(0, 2)).toEqual(['*Lumvaro*', 'Bill #31 · 2025-01-10 19:00']);
    expect(text).toContain('\nCome again\n');
    expect(text).not.toContain('Rate us');
  });

  it('a rating link made without the bill asks for the rating in the text form', () => {
    const text = billMessage(settled, { review_url: 'https://g.page/sai' }, 'https://r.example/x', false);
    expect(text).toContain('How was your meal? Tap to rate us: https://r.example/x');
    expect(text).not.toContain('Loved the food');
  });

  it.each([
    [
      'points and ratings',
      settled,
      {},
      [
        '*Lumvaro*',
        'Thank you for visiting us! 🙏',
        '',
        'Your bill LM-0042 · *₹511.00*',
        'View your bill (online for 10 days): https://b.example/1',
        '',
        '★ You earned 4 points · Balance 20',
        '',
        'Tap the link to see your bill and rate your meal.',
        '',
        '_Bill sent with Lumvaro billing_',
      ],
    ],
    [
      'no points and ratings off leave no two empty lines in a row',
      { ...settled, loyaltyEarned: 0 },
      { feedback_enabled: '0' },
      [
        '*Lumvaro*',
        'Thank you for visiting us! 🙏',
        '',
        'Your bill LM-0042 · *₹511.00*',
        'View your bill (online for 10 days): https://b.example/1',
        '',
        '_Bill sent with Lumvaro billing_',
      ],
    ],
  ])('the link form: %s', (_, order, settings, want) => {
    expect(billMessage(order, settings, 'https://b.example/1', true)).toBe(want.join('\n'));
  });
});
