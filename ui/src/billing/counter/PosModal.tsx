// The frame of the terminal's own dialogs: a backdrop, a card with an icon,
// a title and a line under it, an optional close cross.

import { X, type LucideIcon } from 'lucide-react';
import { useId, useRef, type FormEvent, type ReactNode, type RefObject } from 'react';
import { useDialogFocus } from '../../shell/dialogFocus';

export interface PosModalProps {
  className: string;
  icon: LucideIcon;
  title: string;
  subtitle: string;
  /** A press on the backdrop beside the card. */
  onOutside(): void;
  /** Shows the cross, with this label, when given. */
  close?: { label: string; onClose(): void };
  /** Makes the card a form. */
  onSubmit?: () => void;
  /** The card itself takes the focus on opening, for a dialog whose Enter acts outside its fields. */
  focusCard?: boolean;
  children: ReactNode;
}

export function PosModal({ className, icon: Icon, title, subtitle, onOutside, close, onSubmit, focusCard = false, children }: PosModalProps) {
  const titleId = useId();
  // The counter's own keys (F-keys, Enter, Escape) are read on the window
  // before the focused control: a dialog holding the focus leaves them as they are.
  const cardRef = useRef<HTMLElement>(null);
  useDialogFocus(cardRef, true, focusCard);
  const head = (
    <header className="pos-modal-head">
      <span className="pos-modal-icon">
        <Icon size={20} />
      </span>
      <div>
        <h2 id={titleId}>{title}</h2>
        <p>{subtitle}</p>
      </div>
      {close ? (
        <button type="button" className="pos-icon-btn" aria-label={close.label} onClick={close.onClose}>
          <X size={18} />
        </button>
      ) : null}
    </header>
  );
  const card = { className: `pos-modal ${className}`, role: 'dialog', 'aria-modal': true, 'aria-labelledby': titleId } as const;
  return (
    <div className="pos-modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onOutside()}>
      {onSubmit ? (
        <form
          ref={cardRef as RefObject<HTMLFormElement>}
          {...card}
          onSubmit={(e: FormEvent) => {
            e.preventDefault();
            onSubmit();
          }}
        >
          {head}
          {children}
        </form>
      ) : (
        <div ref={cardRef as RefObject<HTMLDivElement>} {...card}>
          {head}
          {children}
        </div>
      )}
    </div>
  );
}
