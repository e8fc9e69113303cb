// What other features use of accounts: the reading of the shop-kinds setting,
// and for the Settings page the user-accounts rules, the PIN boxes, the trade
// tiles and the picture reading of the business profile.
export { DEFAULT_BUSINESS_TYPE, formatBusinessType, parseBusinessType, toggleBusinessSegment } from './businessSegments';
export { RoleBadge, SegmentGrid } from './formParts';
export { readAsDataUrl } from './imageFile';
export { LOGO_TOO_LARGE, MAX_LOGO_BYTES } from './profileSettings';
export { PinBoxes, PIN_LENGTH } from './PinBoxes';
export {
  ASSIGNABLE_ROLES,
  changeOwnPin,
  createUser,
  DEFAULT_NEW_ROLE,
  deleteUser,
  isActiveUser,
  isOwner,
  loadUsers,
  pinDigits,
  resetUserPin,
  saveProfilePicture,
  toggleUserActive,
  updateUser,
  type ActionOutcome,
  type UserAccount,
} from './userAccounts';
