#pragma once
// A mode's header, included by another mode below: the layer check must refuse it.
