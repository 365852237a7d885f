// A bill or a note sent on WhatsApp: the page only opens a chat with the text
// typed in; the cashier presses Send there.
import { shellOpener } from './bridge';
import { formatMoney } from './money';
import { lineLabel, unitPrice } from './orders';
import { switchOn } from './switches';
import type { Order, Settings } from './records';

export type ChatMode = 'web' | 'app';

/** "app" opens the WhatsApp program of the PC; everything else WhatsApp Web in the browser. */
export function chatModeOf(setting: string | undefined): ChatMode {
  return setting === 'app' ? 'app' : 'web';
}

/** The number as WhatsApp addresses it (country code first, digits only), or null. */
export function whatsappNumber(phone: string | null | undefined): string | null {
  let digits = (phone ?? '').replace(/\D/g, '');
  if (digits.length === 11 && digits.startsWith('0')) digits = digits.slice(1);
  if (digits.length === 10) digits = '91' + digits;
  return digits.length >= 11 && digits.length <= 15 ? digits : null;
}

/** Why WhatsApp cannot address a typed number, or null when it can. */
export function whatsappNumberProblem(phone: string): string | null {
  if (whatsappNumber(phone) !== null) return null;
  return /\d/.test(phone) ? 'A WhatsApp number has 10 digits, or 11 to 15 with the country code.' : "Type the customer's WhatsApp number.";
}

const kChatBase: Readonly<Record<ChatMode, string>> = {
  web: 'https://web.whatsapp.com',
  app: 'https://api.whatsapp.com',
};

/**
 * The chat address. Both values are encoded as URL components, so nothing in
 * a customer's name or note can change the number or add to the query.
 */
export function chatLink(number: string, text: string, mode: ChatMode): string {
  return `${kChatBase[mode]}/send?phone=${encodeURIComponent(number)}&text=${encodeURIComponent(text)}`;
}

export const kInvalidNumber = 'Enter a valid mobile number first.';

/**
 * Opens the chat where the restaurant chose (`whatsapp_open`); fails with the
 * cashier's sentence for a number WhatsApp cannot address.
 */
export async function openWhatsApp(settings: Settings, phone: string, text: string): Promise<void> {
  const number = whatsappNumber(phone);
  if (!number) throw new Error(kInvalidNumber);
  await shellOpener.openUrl(chatLink(number, text, chatModeOf(settings.whatsapp_open)));
}

// WhatsApp shows _text_ in italics; the credit names the program and no address.
const kCredit = '_Bill sent with Lumvaro billing_';

const moneyOf = (paise: number) => formatMoney(paise);

function billRef(order: Order): string {
  return order.billNo || `#${order.id}`;
}

function pointsLine(order: Order): string | null {
  return order.loyaltyEarned > 0
    ? `★ You earned ${order.loyaltyEarned} points · Balance ${order.loyaltyBalance ?? 0}`
    : null;
}

/** An empty line stays only right after a line that is not empty. */
function thinEmptyLines(lines: readonly string[]): string[] {
  const out: string[] = [];
  for (const line of lines) {
    if (line === '' && (out.length === 0 || out[out.length - 1] === '')) continue;
    out.push(line);
  }
  return out;
}

/**
 * The WhatsApp text of a bill: with a link and `asLink`, a short note that
 * points to the bill online; otherwise the bill itself as text. Always
 * English, like the printed bill.
 */
export function billMessage(order: Order, settings: Settings, link: string, asLink: boolean): string {
  const name = (settings.restaurant_name ?? '').trim() || 'Lumvaro';
  const toPay = order.total + order.tip;
  if (link && asLink) {
    const lines = [
      `*${name}*`,
      'Thank you for visiting us! 🙏',
      '',
      `Your bill ${billRef(order)} · *${moneyOf(toPay)}*`,
      `View your bill (online for 10 days): ${link}`,
    ];
    const points = pointsLine(order);
    if (points) lines.push('', points);
    lines.push('', !switchOn(settings, 'feedback_enabled') ? '' : 'Tap the link to see your bill and rate your meal.', '', kCredit);
    return thinEmptyLines(lines).join('\n').trim();
  }

  const time = (order.settledAt || order.billedAt || order.createdAt || '').slice(0, 16);
  const lines = [`*${name}*`, `Bill ${billRef(order)} · ${time}`, ''];
  for (const line of order.items) {
    if (line.qty > 0) lines.push(`${line.qty} x ${lineLabel(line)} — ${moneyOf(unitPrice(line) * line.qty)}`);
  }
  lines.push('');
  if (order.discountAmount !== 0) lines.push(`Discount: -${moneyOf(order.discountAmount)}`);
  if (order.taxAmount !== 0) lines.push(`GST: ${moneyOf(order.taxAmount)}`);
  lines.push(`*Total: ${moneyOf(toPay)}*`);
  const byPoints = order.payments.find((payment) => payment.mode === 'loyalty');
  if (byPoints) lines.push(`Paid with points: ${moneyOf(byPoints.amount)}`);
  const points = pointsLine(order);
  if (points) lines.push(points);
  lines.push('', settings.bill_footer || 'Thank you! Visit again.');
  const review = (settings.review_url ?? '').trim();
  if (link) lines.push(`How was your meal? Tap to rate us: ${link}`);
  else if (review) lines.push(`Loved the food? Rate us: ${review}`);
  lines.push('', kCredit);
  return lines.join('\n');
}
