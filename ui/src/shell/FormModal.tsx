// The frame of the back-office dialogs: a backdrop, a card with an icon, a
// title and a line under it, a close cross, a body and a footer. A press on
// the backdrop beside the card closes it without saving. Later dialogs lie
// over earlier ones.
import { X, type LucideIcon } from 'lucide-react';
import { useId, useRef, type FormEvent, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { useDialogFocus } from './dialogFocus';
import './formModal.css';

export interface FormModalProps {
  icon: LucideIcon;
  title: string;
  subtitle: ReactNode;
  onClose(): void;
  /** Makes the card a form; the browser's own checks of its fields run first. */
  onSubmit?: () => void;
  /** Extra classes of the card, such as "wide". */
  className?: string;
  footer?: ReactNode;
  children: ReactNode;
}

export function FormModal({ icon: Icon, title, subtitle, onClose, onSubmit, className = '', footer, children }: FormModalProps) {
  const titleId = useId();
  const cardRef = useRef<HTMLElement>(null);
  useDialogFocus(cardRef);
  const inner = (
    <>
      <header className="fm-head">
        <span className="fm-icon">
          <Icon size={20} />
        </span>
        <div className="fm-titles">
          <h2 id={titleId}>{title}</h2>
          <p>{subtitle}</p>
        </div>
        <button type="button" className="fm-close" aria-label="Close" onClick={onClose}>
          <X size={18} />
        </button>
      </header>
      <div className="fm-body">{children}</div>
      {footer ? <footer className="fm-foot">{footer}</footer> : null}
    </>
  );
  const card = { className: `fm-card ${className}`, role: 'dialog', 'aria-modal': true, 'aria-labelledby': titleId } as const;
  // Drawn on the page body, above the layout's sidebar and header, whatever the
  // screen's own stacking.
  return createPortal(
    <div className="fm-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      {onSubmit ? (
        <form
          {...card}
          ref={cardRef as RefObject<HTMLFormElement>}
          onSubmit={(e: FormEvent) => {
            e.preventDefault();
            onSubmit();
          }}
        >
          {inner}
        </form>
      ) : (
        <div {...card} ref={cardRef as RefObject<HTMLDivElement>}>
          {inner}
        </div>
      )}
    </div>,
    document.body,
  );
}

export interface FormButtonsProps {
  onCancel(): void;
  saving: boolean;
  label: string;
  savingLabel: string;
}

/** "Cancel" and the submit button, both disabled while the form saves. */
export function FormButtons({ onCancel, saving, label, savingLabel }: FormButtonsProps) {
  return (
    <>
      <button type="button" className="btn ghost" onClick={onCancel} disabled={saving}>
        Cancel
      </button>
      <button type="submit" className="btn primary" disabled={saving}>
        {saving ? savingLabel : label}
      </button>
    </>
  );
}
