import { Copy, Download, FileSpreadsheet, FileText } from 'lucide-react';
import { useState } from 'react';
import { csvText, saveCsv } from '../../shared/csv';
import { useLanguage, useT } from '../../shared/i18n/language';
import { copyMenuPrompt, kMenuPrompt } from '../../shared/menuimport/prompt';
import { useAction } from '../../shared/ui/action';
import { Button } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { useToast } from '../../shared/ui/toast';
import { menuCsvHeader, menuCsvRows, menuTemplateRows } from './menuExport';
import type { Category, Item } from '../../shared/records';

/** "Export" and "Format" of the menu toolbar: the menu out as CSV, and the help that gets a file in. */
export function MenuCsvButtons({ categories, items }: { categories: readonly Category[]; items: readonly Item[] }) {
  const { t, locale } = useLanguage();
  const run = useAction();
  const [formatOpen, setFormatOpen] = useState(false);

  const exportMenu = () =>
    run(
      () => saveCsv('menu.csv', menuCsvHeader, menuCsvRows(categories, items, locale)),
      t('Menu saved to Documents/Lumvaro Exports/menu.csv'),
    );

  return (
    <>
      <Button onClick={() => void exportMenu()}>
        <Download size={16} aria-hidden /> {t('Export')}
      </Button>
      <Button title={t('CSV format and AI prompt')} onClick={() => setFormatOpen(true)}>
        <FileText size={16} aria-hidden /> {t('Format')}
      </Button>
      {formatOpen ? <MenuFormatDialog onClose={() => setFormatOpen(false)} /> : null}
    </>
  );
}

const kColumnNotes: ReadonlyArray<readonly [string, string]> = [
  ['category', 'required'],
  ['item', 'required'],
  ['size', 'empty for normal items'],
  ['price', 'required'],
  ['veg', 'veg / nonveg (guessed from the name if empty)'],
  ['gst', '0, 5, 12, 18 or 28 (default 5)'],
  ['short_code', 'optional'],
  ['hsn', 'optional'],
];

/** The columns the import reads, a template to start from, and a prompt for an AI service that reads a menu card. */
function MenuFormatDialog({ onClose }: { onClose: () => void }) {
  const t = useT();
  const run = useAction();
  const toast = useToast();
  const template = csvText(menuCsvHeader, menuTemplateRows);

  const copyPrompt = () => copyMenuPrompt(toast, t);

  return (
    <Dialog
      title={t('Menu CSV format')}
      width="medium"
      onClose={onClose}
      footer={
        <>
          <Button
            onClick={() =>
              void run(
                () => saveCsv('menu-template.csv', menuCsvHeader, menuTemplateRows),
                t('Template saved to Documents/Lumvaro Exports/menu-template.csv'),
              )
            }
          >
            <FileSpreadsheet size={16} aria-hidden /> {t('Download template')}
          </Button>
          <Button variant="primary" onClick={() => void copyPrompt()}>
            <Copy size={16} aria-hidden /> {t('Copy AI prompt')}
          </Button>
        </>
      }
    >
      <div className="menu-format">
        <p>{t('One row per item. For sizes (Half/Full, 500 ml/1 Ltr) add one row per size with the same item name.')}</p>
        <pre className="menu-format-text" role="region" tabIndex={0} aria-label={t('Template')}>
          {template}
        </pre>
        <ul className="menu-format-notes">
          {kColumnNotes.map(([column, note]) => (
            <li key={column}>
              <b>{column}</b> — {t(note)}
            </li>
          ))}
        </ul>
        <p>{t('Price may include ₹ or commas; headers can be in any order.')}</p>
        <h3>{t('Scan a menu card with AI')}</h3>
        <p>
          {t(
            'Upload the menu photo/PDF to ChatGPT, Claude or Gemini with this prompt, save the reply as menu.csv, then use Import CSV. Always check the preview — AI can misread prices.',
          )}
        </p>
        <pre className="menu-format-text menu-format-prompt" role="region" tabIndex={0} aria-label={t('AI prompt')}>
          {kMenuPrompt}
        </pre>
      </div>
    </Dialog>
  );
}
