import type { ShowToast } from '../ui/toast';
import { kCanonicalHeader } from './menuCsv';

/** What a restaurant gives an AI service with a photo of its menu card, so that the answer imports as it is. */
export const kMenuPrompt = [
  'Read this restaurant menu (image or PDF) and convert it to CSV.',
  '',
  'Output ONLY the CSV, no explanation, with exactly this header:',
  kCanonicalHeader,
  '',
  'Rules:',
  '- One row per item. If an item has sizes or portions (Half/Full, Small/Large, 500 ml/1 Ltr, Quarter/Half/Full), write one row per size with the same item name and the size in the "size" column. Otherwise leave "size" empty.',
  '- If a menu shows two price columns (e.g. Half | Full), that means two sizes.',
  '- price: number only, no ₹ or "Rs" (e.g. 260).',
  '- veg: "veg" or "nonveg". Use nonveg for chicken, mutton, egg, fish, prawns, crab, keema, or anything marked with a red/brown dot.',
  '- gst: 5 unless the menu says otherwise.',
  '- category: the menu section heading (Starters, Main Course, Breads, Rice, Beverages, Desserts…).',
  '- short_code and hsn: leave empty unless printed on the menu.',
  '- Put any value containing a comma in double quotes.',
  '- Do not invent items or prices. If a price is unreadable, leave that row out.',
].join('\n');

/** Puts the prompt on the clipboard; where the web view refuses, the user is asked to copy it by hand. */
export async function copyMenuPrompt(toast: ShowToast, t: (text: string) => string): Promise<void> {
  try {
    await navigator.clipboard.writeText(kMenuPrompt);
    toast(t('AI prompt copied'), 'ok');
  } catch {
    toast(t('Select the text and copy it'), 'error');
  }
}
