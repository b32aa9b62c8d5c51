// A planted fault for the layer check: a folder that the layer table does not list.
#pragma once
