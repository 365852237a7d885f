import { AlertTriangle } from 'lucide-react';
import { useMemo, useState } from 'react';
import { api } from '../api';
import { errorText } from '../errors';
import { useT } from '../i18n/language';
import { formatMoney } from '../money';
import { Button, DialogButtons, TextInput, VegMark } from '../ui/controls';
import { Dialog } from '../ui/Dialog';
import { useToast } from '../ui/toast';
import { importRowsOf, parseMenuCsv, replacesOwnMenu, resultMessages, sendImport, tt, type Decoded, type MenuNow, type Message, type ParseResult } from './menuCsv';
import { entryStatus, importProblem, ownItems, previewOf, startMode, type EntryStatus } from './preview';
import type { ImportMode } from '../records';
import './menuimport.css';

const kModes: ReadonlyArray<{ mode: ImportMode; title: Message; description: Message }> = [
  { mode: 'add', title: tt('Add new items only'), description: tt('Items that already exist (same name) are left untouched.') },
  {
    mode: 'update',
    title: tt('Add new + update existing'),
    description: tt('Existing items get the price, sizes, GST and veg flag from the file.'),
  },
  {
    mode: 'replace',
    title: tt('Replace whole menu'),
    description: tt('Deletes all current items and categories first. Old bills are not affected.'),
  },
];

const kStatusText: Record<EntryStatus, Message> = {
  problem: tt('problem'),
  skip: tt('skip (exists)'),
  update: tt('update'),
  new: tt('new'),
};

function readContent(content: Decoded): ParseResult {
  return content.ok ? parseMenuCsv(content.text) : { rows: [], fileErrors: [content.error], missingOptional: [] };
}

/**
 * The preview of a menu file and its import. Nothing reaches the program
 * until the import button is pressed; rows with problems never do.
 */
export function MenuImportDialog({
  fileName,
  content,
  existing,
  mode: askedMode,
  onClose,
  onDone,
}: {
  fileName: string;
  content: Decoded;
  /** The menu's items now (empty when there is no menu yet), or a new installation's sample menu, which the import replaces unasked. */
  existing: MenuNow;
  /** The mode chosen at the start of an import into the restaurant's own menu; else adding to an empty menu, updating one that has items. */
  mode?: ImportMode;
  onClose: () => void;
  onDone: () => void;
}) {
  const t = useT();
  const toast = useToast();
  const say = (m: Message) => t(m.text, m.values);
  const parsed = useMemo(() => readContent(content), [content]);
  const own = ownItems(existing);
  const preview = useMemo(() => previewOf(parsed, own.map((item) => item.name)), [parsed, own]);
  const [mode, setMode] = useState<ImportMode>(() => startMode(existing, askedMode));
  const [skipProblems, setSkipProblems] = useState(true);
  const [confirmation, setConfirmation] = useState('');
  const [busy, setBusy] = useState(false);
  const title = t('Import menu · {file}', { file: fileName });

  if (parsed.fileErrors.length > 0) {
    return (
      <Dialog title={title} width="medium" onClose={onClose} footer={<Button onClick={onClose}>{t('Close')}</Button>}>
        <div className="menuimport-file-errors" role="alert">
          {parsed.fileErrors.map((error, i) => (
            <p key={i}>{say(error)}</p>
          ))}
        </div>
        <p className="menuimport-hint">{t('Use "Format" on the Menu screen to see the expected columns and download a template.')}</p>
      </Dialog>
    );
  }

  const problems = preview.problemRows.length;
  const problem = importProblem({ menu: existing, preview, mode, skipProblems, confirmation });
  const asked = replacesOwnMenu(existing, mode);

  const start = async () => {
    setBusy(true);
    try {
      const result = await sendImport(api, importRowsOf(parsed.rows), mode, existing);
      toast(resultMessages(result).map(say).join(' · '), 'ok');
      onDone();
    } catch (error) {
      toast(errorText(error), 'error');
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      title={title}
      width="wider"
      onClose={onClose}
      footer={
        <>
          {problems > 0 ? (
            <label className="menuimport-skip">
              <input type="checkbox" checked={skipProblems} onChange={(e) => setSkipProblems(e.target.checked)} />
              {t('Skip {n} {n|row|rows} with problems', { n: problems })}
            </label>
          ) : null}
          <DialogButtons onCancel={onClose} disabled={busy} problem={problem && say(problem)} onClick={() => void start()}>
            {t('Import {n} {n|row|rows}', { n: preview.cleanCount })}
          </DialogButtons>
        </>
      }
    >
      <div className="menuimport">
        <div className="menuimport-chips">
          <span className="menuimport-chip">
            {t('{n} {n|category|categories}', { n: preview.categories.length })}
          </span>
          <span className="menuimport-chip">
            {t('{n} {n|item|items} ({new} new, {old} already in menu)', { n: preview.itemCount, new: preview.newCount, old: preview.inMenuCount })}
          </span>
          <span className="menuimport-chip">{t('{n} {n|row|rows}', { n: parsed.rows.length })}</span>
          {problems > 0 ? (
            <span className="menuimport-chip menuimport-chip-warn">{t('{n} with problems', { n: problems })}</span>
          ) : (
            <span className="menuimport-chip menuimport-chip-ok">{t('No problems')}</span>
          )}
          {parsed.missingOptional.length > 0 ? (
            <span className="menuimport-note">{t('No {cols} column — defaults used', { cols: parsed.missingOptional.join(', ') })}</span>
          ) : null}
        </div>

        {existing === 'sample' ? null : (
          <fieldset className="menuimport-modes">
            <legend className="menuimport-legend">{t('Import mode')}</legend>
            {kModes.map((m) => (
              <label key={m.mode} className={`menuimport-mode${mode === m.mode ? ' menuimport-mode-on' : ''}`}>
                <input type="radio" name="menuimport-mode" value={m.mode} checked={mode === m.mode} onChange={() => setMode(m.mode)} />
                <span className="menuimport-mode-title">{say(m.title)}</span>
                <span className="menuimport-mode-text">{say(m.description)}</span>
              </label>
            ))}
          </fieldset>
        )}

        {asked ? (
          <div className="menuimport-replace">
            <p>
              {t('{n|This removes the {n} current item|This removes all {n} current items}', { n: own.length })}
              {', '}
              {t('{n|its recipe|their recipes} and add-on links. A backup is taken first.', { n: own.length })}
            </p>
            <label className="menuimport-confirm">
              <span>{t('Type REPLACE to confirm:')}</span>
              <TextInput value={confirmation} autoComplete="off" spellCheck={false} onChange={(e) => setConfirmation(e.target.value)} />
            </label>
          </div>
        ) : null}

        {problems > 0 ? (
          <ul className="menuimport-problems" aria-label={t('Rows with problems')}>
            {preview.problemRows.map((row) => (
              <li key={row.line}>
                <span className="menuimport-line">{t('Line {n}', { n: row.line })}</span>{' '}
                <strong>
                  {row.item || '—'}
                  {row.size ? ` (${row.size})` : ''}
                </strong>{' '}
                {row.errors.map(say).join(' · ')}
              </li>
            ))}
          </ul>
        ) : null}

        {preview.categories.map((category) => (
          <section key={category.name} className="menuimport-category">
            <h3>
              {category.name} · {category.entries.length}
            </h3>
            <ul>
              {category.entries.map((entry) => {
                const status = entryStatus(entry, mode);
                const warnings = entry.rows.flatMap((row) => row.warnings.map(say));
                return (
                  <li key={entry.name.toLowerCase()} className="menuimport-entry">
                    <VegMark veg={entry.isVeg} />
                    <span className="menuimport-name">{entry.name}</span>
                    <span className="menuimport-prices">
                      {entry.rows.map((row) => (
                        <span key={row.line}>
                          {row.size ? `${row.size} ` : ''}
                          {formatMoney(row.price)}
                        </span>
                      ))}
                    </span>
                    <span className="menuimport-gst">{`${t('GST')} ${entry.taxRate}%`}</span>
                    {warnings.length > 0 ? (
                      <span className="menuimport-warn" title={warnings.join('\n')} aria-label={warnings.join('\n')} role="img">
                        <AlertTriangle size={16} aria-hidden />
                      </span>
                    ) : null}
                    <span className={`menuimport-status menuimport-status-${status}`}>{say(kStatusText[status])}</span>
                  </li>
                );
              })}
            </ul>
          </section>
        ))}
      </div>
    </Dialog>
  );
}
