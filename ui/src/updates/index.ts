// The update feature as the rest of the page sees it.
export { ReleaseCard } from './ReleaseCard';
export { UpdateModal, type UpdateModalProps } from './UpdateModal';
export { UpdatedNotice, type UpdatedNoticeProps } from './UpdatedNotice';
export { checkForAppUpdate, UPDATE_MANIFEST_URL } from './checker';
export { rememberDismissal, sessionStore, startUpdateStep, type PendingUpdateNotice } from './startup';
export type { UpdateManifest } from './manifest';
