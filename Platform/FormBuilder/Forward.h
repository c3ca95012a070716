/*
 * Declares the form builder's classes so that headers can name them.
 */
#pragma once

class FormBaseCell;
class FormDescriptor;
class FormRowDescriptor;
class FormSectionDescriptor;
class FormValidator;
class FormViewController;
