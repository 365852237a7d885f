import { Copy, FileUp, Upload } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../../shared/api';
import { errorText } from '../../../shared/errors';
import { useLanguage } from '../../../shared/i18n/language';
import { readMenuFile, useMenuFileChooser } from '../../../shared/menuimport/MenuImportButton';
import { MenuImportDialog } from '../../../shared/menuimport/MenuImportDialog';
import type { Decoded, MenuNow } from '../../../shared/menuimport/menuCsv';
import { Button } from '../../../shared/ui/controls';
import { useToast } from '../../../shared/ui/toast';
import type { Message } from '../continue';
import { type MenuChoice } from '../wizard';
import { copyMenuPrompt } from '../../../shared/menuimport/prompt';
import { StepHead, ChoiceCard, type StepProps } from './parts';

export function MenuStep({ state, dispatch, onError }: StepProps & { onError: (error: Message | null) => void }) {
  const t = useLanguage().t;
  const toast = useToast();
  const [opened, setOpened] = useState<{ fileName: string; content: Decoded; existing: MenuNow } | null>(null);
  const pick = (choice: MenuChoice) => dispatch({ type: 'menuChosen', choice });
  // The sample menu is what a first run holds until an import replaces it; after that the menu is the owner's.
  const sampleMenu = state.firstRun && !state.imported;

  // The menu stays as it is until the import itself commits: the import replaces it in one go.
  const chooser = useMenuFileChooser((file) => {
    onError(null);
    const menu: Promise<MenuNow> = sampleMenu ? Promise.resolve('sample') : api.listItems().then((items) => items ?? []);
    Promise.all([readMenuFile(file), menu]).then(
      ([content, existing]) => setOpened({ fileName: file.name, content, existing }),
      (error) => onError({ text: errorText(error) }),
    );
  });
  const copyPrompt = () => copyMenuPrompt(toast, t);
  const imported = async () => {
    setOpened(null);
    const items = await api.listItems().catch(() => null);
    dispatch({ type: 'menuImported', itemCount: items ? items.length : null });
  };

  return (
    <section>
      <StepHead title={t('Add your menu')} text={t('Fastest way: scan the menu card with an AI tool and import the CSV.')} />
      <div className="wizard-choices">
        <ChoiceCard
          on={state.menuChoice === 'import'}
          title={t('Import from CSV / AI scan')}
          text={t('Upload the menu photo to ChatGPT, Claude or Gemini with our prompt, then import the CSV.')}
          onPick={() => pick('import')}
        >
          <FileUp size={20} aria-hidden />
        </ChoiceCard>
        {sampleMenu ? (
          <ChoiceCard
            on={state.menuChoice === 'sample'}
            title={t('Start with the sample menu')}
            text={t('{n} demo {n|item|items} to try Lumvaro. Edit or delete {n|it|them} later.', { n: state.itemCount })}
            onPick={() => pick('sample')}
          />
        ) : (
          <ChoiceCard
            on={state.menuChoice === 'keep'}
            title={t('Keep current menu')}
            text={t('{n} {n|item stays as it is|items stay as they are}.', { n: state.itemCount })}
            onPick={() => pick('keep')}
          />
        )}
        <ChoiceCard
          on={state.menuChoice === 'empty'}
          title={t('Start empty, add items later')}
          text={
            state.itemCount === 0
              ? t('The menu has no items now.')
              : sampleMenu
                ? t('Removes the {n} demo {n|item|items}. Add your own in Menu.', { n: state.itemCount })
                : t('Removes all {n} current {n|item|items} and categories.', { n: state.itemCount })
          }
          onPick={() => pick('empty')}
        />
      </div>
      {state.menuChoice === 'import' ? (
        <div className="wizard-box">
          <div className="wizard-row">
            <Button variant="primary" onClick={chooser.open}>
              <Upload size={16} aria-hidden /> {state.imported ? t('Import another file') : t('Choose CSV file')}
            </Button>
            <Button onClick={() => void copyPrompt()}>
              <Copy size={16} aria-hidden /> {t('Copy AI prompt')}
            </Button>
            {chooser.input}
          </div>
          {state.imported ? <p className="wizard-ok">{t('{n} {n|item|items} imported', { n: state.itemCount })}</p> : null}
          <p className="wizard-muted">{t('Columns: category, item, size, price, veg, gst. Menu → Format shows the full template.')}</p>
        </div>
      ) : null}
      {opened ? (
        <MenuImportDialog
          fileName={opened.fileName}
          content={opened.content}
          existing={opened.existing}
          mode="replace"
          onClose={() => setOpened(null)}
          onDone={() => void imported()}
        />
      ) : null}
    </section>
  );
}
