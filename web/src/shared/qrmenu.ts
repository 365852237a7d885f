// The QR menu: the whole menu published on the online service, which answers
// one fixed public address per account. A QR code of that address on a table
// card lets guests read the menu on their phones; the page publishes again by
// itself when the menu changes, and at least once a day when asked.
import QRCode from 'qrcode';
import { api } from './api';
import { errorText } from './errors';
import { isOn } from './orders';
import { kVendorSite } from './print/layouts';
import { printRootElement } from './printing';
import { accountKeyOf, httpsAddress, kLongServiceTimeoutMs, ServiceError, serviceRequest } from './service';
import { switchOn } from './switches';
import type { Category, Item, Settings } from './records';
import './qrmenu.css';

/** An unchanged menu is still sent again once its publication is older than this. */
export const kRepublishAfterMs = 86_400_000;
export const kPublishDelayMs = 15_000;
/** The QR menu tab publishes sooner: the owner is looking at it. */
export const kTabPublishDelayMs = 3_000;

export const kMenuNeedsKey = 'Enter your account key in Settings to use the QR menu.';
export const kMenuAddressRefused = 'The online service answered a menu address that is not https://.';

/** The menu is online only when switched on and an account key is there to publish with. */
export function qrMenuOn(settings: Settings): boolean {
  return settings.menu_enabled === '1' && accountKeyOf(settings) !== '';
}

/** 32-bit FNV-1a over the text's UTF-16 code units, in base 36. */
export function menuHash(text: string): string {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(36);
}

export interface MenuPayload {
  info: {
    name: string;
    about: string;
    address: string;
    phone: string;
    hours: string;
    mapUrl: string;
    reviewUrl: string;
    instagram: string;
    fssai: string;
    gstin: string;
    gst: boolean;
  };
  categories: Array<{
    name: string;
    items: Array<{
      name: string;
      price: number;
      veg: boolean;
      available: boolean;
      special: boolean;
      variants: Array<{ name: string; price: number; available: boolean }>;
    }>;
  }>;
}

// Sorting is stable, so equal `sort` values keep the order the program listed them in.
const bySort = <T extends { sort: number }>(rows: readonly T[]) => [...rows].sort((a, b) => a.sort - b.sort);

/**
 * What the guests see. The hash is taken over this object's JSON text, so its
 * keys are written in one fixed order; items of hidden categories stay out,
 * items out of stock stay in, marked.
 */
export function buildMenuPayload(settings: Settings, categories: readonly Category[], items: readonly Item[]): MenuPayload {
  const text = (key: string) => settings[key] ?? '';
  return {
    info: {
      name: text('restaurant_name'),
      about: text('menu_about'),
      address: text('address'),
      phone: text('phone'),
      hours: text('menu_hours'),
      mapUrl: text('menu_map_url'),
      reviewUrl: text('review_url'),
      instagram: text('menu_instagram'),
      fssai: text('fssai'),
      gstin: text('gstin'),
      gst: switchOn(settings, 'gst_enabled'),
    },
    categories: bySort(categories.filter((category) => isOn(category.active))).map((category) => ({
      name: category.name,
      items: bySort(items.filter((item) => item.categoryId === category.id)).map((item) => ({
        name: item.name,
        price: item.price,
        veg: isOn(item.isVeg),
        available: isOn(item.available),
        special: isOn(item.isSpecial),
        variants: bySort(item.variants ?? []).map((variant) => ({
          name: variant.name,
          price: variant.price,
          available: isOn(variant.available),
        })),
      })),
    })),
  };
}

/** The menu as the program lists it, for a screen that holds it already. */
export interface MenuLists {
  categories: readonly Category[];
  items: readonly Item[];
}

/** The menu as it now stands, and the JSON text its hash is taken over. */
async function currentPayload(settings: Settings, lists?: MenuLists): Promise<{ payload: MenuPayload; text: string }> {
  const [categories, items] = lists ? [lists.categories, lists.items] : await Promise.all([api.listCategories(), api.listItems()]);
  const payload = buildMenuPayload(settings, categories ?? [], items ?? []);
  return { payload, text: JSON.stringify(payload) };
}

/** Whether the published menu has fallen behind the menu as it now stands (`lists`, or read afresh). */
export async function menuChanged(settings: Settings, lists?: MenuLists): Promise<boolean> {
  if (!qrMenuOn(settings) || !settings.menu_url) return false;
  return menuHash((await currentPayload(settings, lists)).text) !== (settings.menu_hash ?? '');
}

/**
 * Publishes the menu and answers its public address. Unless forced, a menu
 * that is unchanged and was published within the day is not sent again.
 * Without an account key nothing is sent; an address that is not https is
 * refused and nothing is stored.
 */
export async function publishMenu(settings: Settings, force = false, now: () => number = Date.now): Promise<string> {
  if (!accountKeyOf(settings)) throw new ServiceError(kMenuNeedsKey);
  const { payload, text } = await currentPayload(settings);
  const hash = menuHash(text);
  const publishedAt = Date.parse(settings.menu_published_at ?? '');
  const url = settings.menu_url ?? '';
  if (!force && url && hash === settings.menu_hash && now() - publishedAt < kRepublishAfterMs) return url;
  const answer = await serviceRequest(settings, '/api/menu/publish', { menu: payload }, kLongServiceTimeoutMs);
  const address = httpsAddress(answer.url);
  if (!address) throw new ServiceError(kMenuAddressRefused);
  await api.saveSettings({
    menu_url: address,
    menu_hash: hash,
    menu_published_at: new Date(now()).toISOString(),
    menu_error: '',
  });
  return address;
}

/** Takes the menu off the service; its address stays for the next publication. */
export async function unpublishMenu(settings: Settings): Promise<void> {
  if (!accountKeyOf(settings)) throw new ServiceError(kMenuNeedsKey);
  await serviceRequest(settings, '/api/menu/unpublish', {}, kLongServiceTimeoutMs);
}

// One pending publication for the whole page: a newer request replaces it.
let pendingPublish: ReturnType<typeof setTimeout> | null = null;

/**
 * Publishes once, `delayMs` after the last of a burst of calls, with the
 * settings as they are then. A failure is kept in `menu_error` for the QR menu
 * tab; the cashier is never interrupted.
 */
export function schedulePublish(delayMs: number = kPublishDelayMs): void {
  if (pendingPublish !== null) clearTimeout(pendingPublish);
  pendingPublish = setTimeout(() => {
    pendingPublish = null;
    void publishInBackground();
  }, delayMs);
}

async function publishInBackground(): Promise<void> {
  let settings: Settings;
  try {
    settings = await api.getSettings();
  } catch {
    return;
  }
  if (!qrMenuOn(settings) || !navigator.onLine) return;
  try {
    await publishMenu(settings);
  } catch (error) {
    await api.saveSettings({ menu_error: errorText(error) }).catch(() => {});
  }
}

/** The restaurant name's size on the table card: longer names get smaller, so they fit. */
export function cardNameSizePt(name: string): number {
  if (name.length > 28) return 17;
  if (name.length > 20) return 20;
  if (name.length > 14) return 23;
  return 26;
}

const kSvg = 'http://www.w3.org/2000/svg';

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

/** Lumvaro's red mark, drawn with DOM calls like the rest of the card. */
function productMark(): SVGSVGElement {
  const svg = document.createElementNS(kSvg, 'svg');
  svg.setAttribute('viewBox', '0 0 48 48');
  svg.setAttribute('class', 'menu-card-mark');
  svg.setAttribute('aria-hidden', 'true');
  const parts: Array<[string, Record<string, string>]> = [
    ['rect', { width: '48', height: '48', rx: '12', fill: '#d7262f' }],
    ['path', { d: 'M15 12v24h18', fill: 'none', stroke: '#fff', 'stroke-width': '5', 'stroke-linecap': 'round', 'stroke-linejoin': 'round' }],
    ['circle', { cx: '32', cy: '16', r: '4', fill: '#fff' }],
  ];
  for (const [tag, attributes] of parts) {
    const part = document.createElementNS(kSvg, tag);
    for (const [name, value] of Object.entries(attributes)) part.setAttribute(name, value);
    svg.append(part);
  }
  return svg;
}

/** The card as DOM nodes: every text goes in as text, never as markup. */
export function tableCard(name: string, url: string, qrSource: string, scanText: string): HTMLElement {
  const card = element('div', 'menu-card');
  const title = element('div', 'menu-card-name', name);
  title.style.fontSize = `${cardNameSizePt(name)}pt`;
  const qr = element('img', 'menu-card-qr');
  qr.alt = '';
  qr.src = qrSource;
  const credit = element('div', 'menu-card-credit');
  credit.append(element('span', '', 'Menu by'), productMark(), element('b', '', 'Lumvaro'), element('span', 'menu-card-site', kVendorSite));
  card.append(
    title,
    element('div', 'menu-card-pill', 'DIGITAL MENU'),
    qr,
    element('div', 'menu-card-scan', scanText),
    element('div', 'menu-card-sub', 'मेनू पाहण्यासाठी स्कॅन करा · No app needed'),
    element('div', 'menu-card-bar'),
    credit,
    element('div', 'menu-card-url', url),
  );
  return card;
}

/** Prints the table card of the published menu through the print dialog. */
export async function printTableCard(settings: Settings, scanText = 'Scan to see our menu'): Promise<void> {
  const url = settings.menu_url ?? '';
  if (!url) return;
  const qrSource = await QRCode.toDataURL(url, { margin: 0, width: 800, errorCorrectionLevel: 'M' });
  const card = tableCard(settings.restaurant_name ?? '', url, qrSource, scanText);
  const root = printRootElement();
  root.className = 'sheet';
  root.replaceChildren(card);
  const qr = card.querySelector('img');
  if (qr && typeof qr.decode === 'function') await qr.decode().catch(() => {});
  await document.fonts?.ready;
  window.print();
}
